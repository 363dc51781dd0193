#pragma once

#include <functional>
#include <string>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QObject>
#include <QStringList>

namespace qv::designer::test {

// Calls `visit` for every accessible interface under `root`'s, depth first,
// passing over the parts that are not on screen.
inline void WalkShownAccessibles(QAccessibleInterface* root,
                                 const std::function<void(QAccessibleInterface*)>& visit) {
    if (!root || !root->isValid() || root->state().invisible) return;
    visit(root);
    for (int i = 0; i < root->childCount(); ++i) WalkShownAccessibles(root->child(i), visit);
}

inline QStringList ActionsOf(QAccessibleInterface* iface) {
    QAccessibleActionInterface* actions = iface->actionInterface();
    return actions ? actions->actionNames() : QStringList();
}

// What a user can act on: press or toggle it, or type into it.
inline bool IsOperable(QAccessibleInterface* iface) {
    const QStringList actions = ActionsOf(iface);
    return actions.contains(QAccessibleActionInterface::pressAction()) ||
           actions.contains(QAccessibleActionInterface::toggleAction()) ||
           (iface->role() == QAccessible::EditableText && !iface->state().readOnly);
}

// The operable parts on screen that a screen reader could not name.
inline QStringList UnnamedOperables(QObject* root) {
    QStringList unnamed;
    WalkShownAccessibles(QAccessible::queryAccessibleInterface(root), [&](QAccessibleInterface* iface) {
        if (!IsOperable(iface) || !iface->text(QAccessible::Name).trimmed().isEmpty()) return;
        QObject* object = iface->object();
        unnamed << QString("%1 '%2'").arg(object ? object->metaObject()->className() : "?",
                                          object ? object->objectName() : QString());
    });
    return unnamed;
}

// The shown interface of that name, or null.
inline QAccessibleInterface* FindAccessible(QObject* root, const QString& name) {
    QAccessibleInterface* found = nullptr;
    WalkShownAccessibles(QAccessible::queryAccessibleInterface(root), [&](QAccessibleInterface* iface) {
        if (!found && iface->text(QAccessible::Name) == name) found = iface;
    });
    return found;
}

} // namespace qv::designer::test
