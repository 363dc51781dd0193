#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QFont>
#include <QHash>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace qv::designer {

class FlowLayout;
class PreviewCanvas;
class VariationStrip;

// One output size the designer offers.
struct SizePreset {
    QString label;
    float width;
    float height;
};

// The free sizes, ids 0 to 19, and "Custom", id 20.
extern const SizePreset kRatios[21];
// The sizes the nano-banana-3 models accept, ids 100 to 110.
extern const SizePreset kNanoRatios[11];

// Page 0: the prompt with model, quality and size choices, the preview and
// the strip of variations. Reports intents by signals; runs no job itself.
class DesignerPage : public QWidget {
    Q_OBJECT

public:
    struct VariationCard {
        QString fileName;
        QString prompt;
        int row = -1; // negative: the slot does not react to clicks
        std::vector<uint8_t> image;
        float width = 0.0f;
        float height = 0.0f;
    };

    // `beforeFirstText` runs once, before the page first lays out text: until
    // then the page makes its widgets without the fonts.
    explicit DesignerPage(QWidget* parent, const std::function<void()>& beforeFirstText = {});

    QString PromptText() const;
    void ClearPrompt();
    QString ModelId() const;
    QString QualityId() const;
    void AppendChat(const QString& text);
    bool IsNanoModel() const;
    static bool IsNanoRatioPreset(int id);
    static bool IsValidRatioPreset(int id);
    float SelectedRatioW() const;
    float SelectedRatioH() const;
    int SelectedRatioPreset() const { return selectedPreset; }
    const std::vector<uint8_t>& Attachment() const { return attachment; }
    PreviewCanvas* Canvas() const { return canvas; }
    void OnRatioSelected(int id);
    void SetAttachment(const std::vector<uint8_t>& bytes, const QString& name);
    void ClearAttachment();
    void PositionAttachPreview();
    void ApplyConceptPreview();
    // The strip shows the cards in order. The slots in sight are made at
    // once, the others a few at a time between the window's events; a card
    // whose variation is shown unchanged keeps its slot.
    void RebuildVariationList(std::vector<VariationCard> cards, bool selectFirst);
    // Back to what the page shows for a new untitled project: no reference,
    // prompt or chat, the first model and quality, and size preset 1.
    void ShowUntitled();

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void generateRequested();
    void attachReferenceRequested();
    void variationSelected(int row);
    void extractBackgroundRequested(int row);
    void extractElementsRequested(int row);
    void statusMessage(QString text);

private slots:
    void OnModelChanged();
    void OnCustomRatioChanged();

private:
    void UpdateCustomSizeHint();
    void RebuildPresetGrid();
    QWidget* MakeSlot(const QString& caption, const QString& tooltip, int row, const std::vector<uint8_t>& image);
    // Places the slots of the next count cards, made or kept; with count 0,
    // as many as the step's time allows, at least one.
    void PlaceSlots(int count);
    void AddToStrip(QWidget* slot);
    void FitStrip();
    // Gives the strip's sheet the hover buttons' looks for the font they
    // have before their looks apply, once for each font.
    void StyleHoverButtons(const QFont& plain);
    // The size of every button of a kind is that of the first, measured once.
    void FitHoverButton(QPushButton* button, QSize& size);
    void UpdateHoverButtons(QWidget* slot);

    PreviewCanvas* canvas = nullptr;
    QTextEdit* chatLine = nullptr;
    QLineEdit* promptField = nullptr;
    QComboBox* qualityPicker = nullptr;
    QComboBox* modelPicker = nullptr;
    QPushButton* attachButton = nullptr;
    std::vector<uint8_t> attachment;
    QLabel* attachNameLabel = nullptr;
    QLabel* attachThumbLabel = nullptr;
    QWidget* attachBar = nullptr;
    QWidget* inputBar = nullptr;
    QWidget* stripContent = nullptr;
    QHBoxLayout* stripContentLayout = nullptr;
    // The strip's variation slots by what they show, so that a rebuild makes
    // only the slots of new or changed variations.
    QHash<QString, QWidget*> stripSlots;
    // The strip's sheet before the hover buttons' looks, which follow the
    // font of the first buttons made.
    QString stripStyle;
    QFont hoverButtonFont;
    bool hoverButtonsStyled = false;
    QSize extractButtonSize;
    QSize elementsButtonSize;
    // The cards whose slots are still to be placed, from nextStripCard on,
    // and the slots of earlier lists that none of them has taken up yet.
    std::vector<VariationCard> stripCards;
    size_t nextStripCard = 0;
    QHash<QString, QWidget*> spareSlots;
    QSize stripExtent{0, 0};
    bool slotStepQueued = false;
    VariationStrip* strip = nullptr;
    QButtonGroup* presetGroup = nullptr;
    QFrame* presetGrid = nullptr;
    FlowLayout* presetFlow = nullptr;
    QPushButton* customButton = nullptr;
    QLineEdit* widthField = nullptr;
    QLineEdit* heightField = nullptr;
    QLabel* sizeWarning = nullptr;
    int selectedPreset = 1;
    bool customMode = false;
    bool fixedSizeMode = false;
    int lastFreePreset = 1;
    QString savedCustomWidth;
    QString savedCustomHeight;
    bool hoverUpdating = false;
};

} // namespace qv::designer
