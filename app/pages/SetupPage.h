#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QTemporaryDir;
class QVBoxLayout;

namespace qv {
struct Project;
struct QvuTree;
namespace plugin {
struct PluginDescription;
enum class ExportIssue : int32_t;
}
} // namespace qv

namespace qv::designer {

// The form of the open project's plug-in description and build settings. It
// keeps no copy of the project: the window fills it, and on every change reads
// every getter back into the project.
class SetupPage : public QWidget {
    Q_OBJECT

public:
    // One row of the parameter table; the default is a value between min and
    // max as shown, not normalised.
    struct ParameterEdit {
        QString name;
        double minValue = 0;
        double maxValue = 0;
        double defaultValue = 0;
        QString unit;

        bool operator==(const ParameterEdit&) const = default;
    };

    explicit SetupPage(QWidget* parent = nullptr);
    ~SetupPage() override;

    void SetIdeStatusText(const QString& text);
    void SetProjectFolderText(const QString& text);
    void SetVst3SdkDirText(const QString& text);
    void SetFormatsSummary(const qv::plugin::PluginDescription& description);
    void LoadFromProject(const qv::Project& project);
    void SetParameters(const qv::QvuTree& tree);
    std::vector<ParameterEdit> ParameterEdits() const;
    // Changes with every edit of the parameter table and every SetParameters,
    // so a reader can tell that the table holds nothing new for it.
    uint64_t ParameterRevision() const { return parameterRevision; }
    // What an export of this description and tree would report.
    void RefreshValidation(const qv::plugin::PluginDescription& description, const qv::QvuTree& tree);
    // The same, from the tree's range findings worked out before.
    void RefreshValidation(const qv::plugin::PluginDescription& description,
                           const std::vector<qv::plugin::ExportIssue>& rangeIssues);

    QString Name() const;
    QString Vendor() const;
    QString Version() const;
    QString BundleId() const;
    QString UniqueId() const;
    QString Description() const;
    QString Copyright() const;
    QString Website() const;
    QString Email() const;
    QString ManufacturerCode() const;
    QString AuExportPrefix() const;
    QString Lv2Uri() const;
    QString AuSubtype() const;
    QString ClapFeatures() const;
    QString TeamId() const;
    QString MinMacOs() const;
    QString MinWindows() const;
    QString ProjectFolder() const;
    QString BuildType() const;
    QString Vst3SdkDir() const;
    QString AaxSdkDir() const;
    QString ClapSdkDir() const;
    QString AuSdkDir() const;
    uint32_t AaxManufacturerId() const;
    uint32_t AaxProductId() const;
    int LatencySamples() const;
    int TailSamples() const;
    bool SupportsPresets() const;
    QString ChannelLayout() const;
    QString AuMainType() const;
    QStringList Vst3Categories() const;
    QStringList AaxCategories() const;
    int NumInputs() const;
    int NumOutputs() const;
    bool IsSynth() const;
    int MidiInputs() const;
    int MidiOutputs() const;
    bool MidiInput() const;
    bool MidiOutput() const;
    bool FmtVst3() const;
    bool FmtAu() const;
    bool FmtAax() const;
    bool FmtClap() const;
    bool FmtStandalone() const;

    // Raised while the page fills its own widgets, and by the window around
    // its own updates of the project folder; the page's signals still fire
    // meanwhile and receivers ignore them.
    bool loading = false;

signals:
    void settingsChanged();
    void browseProjectFolderRequested();
    void vst3SdkDownloadRequested();
    // Once per finished edit of the project folder (Return, focus leaving
    // the field with a changed text, or SetProjectFolderText changing it),
    // so that moving files can wait for the whole path rather than follow
    // every keystroke.
    void projectFolderEditingFinished();
    // Likewise for the plug-in name.
    void nameEditingFinished();

private:
    struct ParameterRow {
        QWidget* widget = nullptr;
        size_t index = 0; // the value shown
        bool bound = false;
        QLineEdit* nameEdit = nullptr;
        QDoubleSpinBox* minBox = nullptr;
        QDoubleSpinBox* maxBox = nullptr;
        QDoubleSpinBox* defaultBox = nullptr;
        QLineEdit* unitEdit = nullptr;
    };

    void WriteArrowIcons();
    // Makes one more row of the parameter table's window, below the others.
    QWidget* MakeParameterRow();
    // Shows the values from index first on in the table's rows.
    void ShowParameterRows(size_t first);
    size_t ParameterRowsInView() const;
    void FollowParameterScroll();
    // A value as the table's number boxes hold it.
    static double Shown(double value);
    void BrowseSdkFolder(QLineEdit* edit);
    void FinishNameEdit();
    void FinishProjectFolderEdit();
    QStringList CheckedTexts(const QList<QCheckBox*>& boxes) const;

    QLineEdit* nameEdit = nullptr;
    QLineEdit* vendorNameEdit = nullptr;
    QLineEdit* versionEdit = nullptr;
    QLineEdit* bundleIdEdit = nullptr;
    QLineEdit* uniqueIdEdit = nullptr;
    QLabel* formatsLabel = nullptr;
    QLineEdit* projectFolderEdit = nullptr;
    QComboBox* buildTypeCombo = nullptr;
    QLineEdit* vst3SdkDirEdit = nullptr;
    QLineEdit* aaxSdkDirEdit = nullptr;
    QLineEdit* clapSdkDirEdit = nullptr;
    QLineEdit* auSdkDirEdit = nullptr;
    QLabel* ideStatusLabel = nullptr;
    QLineEdit* copyrightEdit = nullptr;
    QLineEdit* websiteEdit = nullptr;
    QLineEdit* emailEdit = nullptr;
    QLineEdit* descriptionEdit = nullptr;
    QLineEdit* manufacturerCodeEdit = nullptr;
    QLineEdit* auExportPrefixEdit = nullptr;
    QComboBox* auMainTypeCombo = nullptr;
    QLineEdit* lv2UriEdit = nullptr;
    QSpinBox* numInputsSpin = nullptr;
    QSpinBox* numOutputsSpin = nullptr;
    QSpinBox* midiInputsSpin = nullptr;
    QSpinBox* midiOutputsSpin = nullptr;
    QLineEdit* auSubtypeEdit = nullptr;
    // AAX ids use the whole unsigned 32-bit range, beyond what QSpinBox's int
    // holds; a double holds every such value exactly.
    QDoubleSpinBox* aaxManufacturerIdSpin = nullptr;
    QDoubleSpinBox* aaxProductIdSpin = nullptr;
    QComboBox* channelLayoutCombo = nullptr;
    QSpinBox* latencySpin = nullptr;
    QSpinBox* tailSpin = nullptr;
    QLineEdit* clapFeaturesEdit = nullptr;
    QLineEdit* teamIdEdit = nullptr;
    QLineEdit* minMacOsEdit = nullptr;
    QLineEdit* minWindowsEdit = nullptr;
    QCheckBox* supportsPresetsCheck = nullptr;
    QCheckBox* isSynthCheck = nullptr;
    QCheckBox* midiInputCheck = nullptr;
    QCheckBox* midiOutputCheck = nullptr;
    QCheckBox* fmtVst3Check = nullptr;
    QCheckBox* fmtAuCheck = nullptr;
    QCheckBox* fmtAaxCheck = nullptr;
    QCheckBox* fmtClapCheck = nullptr;
    QCheckBox* fmtStandaloneCheck = nullptr;
    QList<QCheckBox*> vst3CategoryBoxes;
    QList<QCheckBox*> aaxCategoryBoxes;
    QLabel* validationLabel = nullptr;
    std::vector<ParameterRow> parameterRows;
    QVBoxLayout* parameterRowsLayout = nullptr;
    QLabel* emptyParametersLabel = nullptr;
    // Every row of the table, made or not; edits of a made row land here.
    std::vector<ParameterEdit> parameterValues;
    // Stand in for the rows above and below the ones shown.
    QWidget* parameterRowsHead = nullptr;
    QWidget* parameterRowsTail = nullptr;
    QWidget* parameterHeader = nullptr;
    int parameterRowHeight = 0;
    QScrollArea* scrollArea = nullptr;
    QString parameterNumberStyle;
    uint64_t parameterRevision = 0;
    // The values the tree last given held, before the boxes rounded them,
    // and the revision right after they were shown.
    std::vector<ParameterEdit> parametersSet;
    uint64_t parametersSetRevision = 0;

    // A private folder of this process, removed with the page, so no other
    // user of the shared temporary folder can plant or swap the icons.
    std::unique_ptr<QTemporaryDir> iconFolder;
    QString upArrowReference;
    QString downArrowReference;
    // The texts last reported as finished, so an edit is reported once.
    QString finishedName;
    QString finishedProjectFolder;
};

} // namespace qv::designer
