/*
 * Builds the join option controls on a given frame and keeps them in step with the one-sheet
 * option button, the settings store and whether a join runs. Each check box reads its saved state
 * when it is made and writes it back on each toggle. The sheets drop-down keeps the chosen
 * InputSheets, shows it resolved against the current mode and stores it as text under its own key.
 * options() gathers all of this for a join, and both setJoinRunning and mode toggles end in
 * updateEnabled.
 */
#include "shell/JoinOptionBoxes.h"

#include "common/AppSettings.h"
#include "common/Prompts.h"
#include "shell/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>
#include <iterator>

namespace {

// The object name doubles as the settings key. A stored "1" checks the box; any other value, or
// none, leaves it off.
QCheckBox* makeBox(QWidget* frame, const char* name, const QString& caption, const QString& toolTip,
                   int top) {
    auto* box = new QCheckBox(caption, frame);
    box->setObjectName(QString::fromUtf8(name));
    // Right of the option buttons' captions, inside the frame.
    box->setGeometry(TwipsRect(6075, top, 1665, 255));
    box->setToolTip(toolTip);
    box->setChecked(ReadSetting(QString::fromUtf8(name), QStringLiteral("0")) ==
                    QStringLiteral("1"));
    // Captures name as a raw pointer, so each caller passes a string literal that outlives the
    // box.
    QObject::connect(box, &QCheckBox::toggled, box, [name](bool on) {
        WriteSetting(QString::fromUtf8(name), on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    return box;
}

const QString SheetsKey = QStringLiteral("InputSheets");
const QString NamedCaption = QStringLiteral("Sheets named…");

// The drop-down's entries, in its order.
constexpr InputSheets::Kind SheetKinds[] = {InputSheets::Kind::Last, InputSheets::Kind::Every,
                                            InputSheets::Kind::First, InputSheets::Kind::Named};

// Gives the position of a kind in SheetKinds, which follows the order of the drop-down's items; a
// kind not found gives 0, the Last sheet entry.
int SheetsIndex(InputSheets::Kind kind) {
    for (int index = 0; index < int(std::size(SheetKinds)); ++index)
        if (SheetKinds[index] == kind)
            return index;
    return 0;
}

} // namespace

JoinOptionBoxes::JoinOptionBoxes(QWidget* frame, QRadioButton* oneSheet, Prompts& prompts)
    : QObject(frame), m_oneSheet(oneSheet),
      m_keepTypes(makeBox(frame, "KeepTypes", QStringLiteral("&Keep types"),
                          QStringLiteral("Numbers, dates and other values keep their type and "
                                         "format; formulas arrive as their values."),
                          210)),
      m_headerOnce(makeBox(frame, "HeaderOnce", QStringLiteral("&One header"),
                           QStringLiteral("The first row of each sheet is its header: one header "
                                          "row at the top, each column under its header."),
                           480)),
      m_sourceColumns(makeBox(frame, "SourceColumns", QStringLiteral("F&ile, sheet"),
                              QStringLiteral("Two columns at the left name the file and the sheet "
                                             "each row came from."),
                              750)),
      m_prompts(prompts), m_sheetsLabel(new QLabel(QStringLiteral("Sh&eets of each file:"), frame)),
      m_sheets(new QComboBox(frame)) {
    m_sheetsLabel->setObjectName(QStringLiteral("InputSheetsLabel"));
    m_sheetsLabel->setGeometry(TwipsRect(240, 1095, 1755, 255));
    m_sheetsLabel->setBuddy(m_sheets);
    m_sheets->setObjectName(QStringLiteral("InputSheets"));
    m_sheets->setGeometry(TwipsRect(2010, 1050, 2895, 330));
    m_sheets->addItems({QStringLiteral("Last sheet"), QStringLiteral("Every sheet"),
                        QStringLiteral("First sheet"), NamedCaption});
    m_sheets->setToolTip(
        QStringLiteral("Which sheets of each file are joined: by default a workbook join takes "
                       "each file's last sheet, a one-sheet join every sheet."));
    // A missing or empty setting, or text that does not parse, leaves the default InputSheets,
    // which follows the mode.
    const QString stored = ReadSetting(SheetsKey, QString());
    if (!stored.isEmpty())
        m_sheetsChosen = InputSheets::parse(stored).value_or(InputSheets{});
    // A choice the user makes; the mode's changes are shown, not chosen.
    connect(m_sheets, &QComboBox::activated, this, &JoinOptionBoxes::chooseSheets);
    // A mode change can enable or disable the one-sheet-only boxes. It also changes what a default
    // sheets choice resolves to, so both are redone.
    connect(m_oneSheet, &QRadioButton::toggled, this, [this] {
        updateEnabled();
        showSheetsChoice();
    });
    updateEnabled();
    showSheetsChoice();
}

void JoinOptionBoxes::chooseSheets(int index) {
    // The index is clamped into the table, so any index maps to a kind.
    InputSheets chosen{SheetKinds[std::clamp(index, 0, int(std::size(SheetKinds)) - 1)], {}};
    if (chosen.kind == InputSheets::Kind::Named) {
        const QString answer = m_prompts.askText(
            QStringLiteral("The sheets to join of each file, by name (comma separated):"),
            SheetNamesText(m_sheetsChosen.names, QStringLiteral(", ")));
        // Every answer is names, "Last" too; a name holding a comma is in quotes.
        QStringList names = ParseSheetNames(answer).value_or(QStringList());
        // Blank names are dropped, so an answer that is empty, only commas or unparseable counts
        // as a cancel.
        names.removeAll(QString());
        if (names.isEmpty()) { // cancelled: the choice stays as it was
            showSheetsChoice();
            return;
        }
        chosen.names = names;
    }
    // A choice equal to what the default resolves to in the current mode is stored as the default.
    // The drop-down then follows later mode changes instead of keeping that kind.
    if (chosen == InputSheets{}.resolved(!m_oneSheet->isChecked()))
        chosen = InputSheets{}; // the mode's own: it follows the mode again
    m_sheetsChosen = chosen;
    WriteSetting(SheetsKey, m_sheetsChosen.toText());
    showSheetsChoice();
}

void JoinOptionBoxes::showSheetsChoice() {
    // The argument is true for the workbook mode. The Named entry's caption carries the chosen
    // names while they are shown, and goes back to the plain caption otherwise.
    const InputSheets shown = m_sheetsChosen.resolved(!m_oneSheet->isChecked());
    m_sheets->setItemText(SheetsIndex(InputSheets::Kind::Named),
                          shown.kind == InputSheets::Kind::Named
                              ? QStringLiteral("Sheets named %1")
                                    .arg(SheetNamesText(shown.names, QStringLiteral(", ")))
                              : NamedCaption);
    // Setting the index from code does not emit activated, so showing a choice never re-enters
    // chooseSheets.
    m_sheets->setCurrentIndex(SheetsIndex(shown.kind));
}

// Header and source columns are forced off outside the one-sheet mode, even when their boxes stay
// checked and saved. The sheets choice goes out unresolved.
JoinOptions JoinOptionBoxes::options() const {
    const bool oneSheet = m_oneSheet->isChecked();
    JoinOptions options{m_keepTypes->isChecked(), oneSheet && m_headerOnce->isChecked(),
                        oneSheet && m_sourceColumns->isChecked()};
    options.inputSheets = m_sheetsChosen;
    return options;
}

void JoinOptionBoxes::setJoinRunning(bool running) {
    m_running = running;
    updateEnabled();
}

QList<QCheckBox*> JoinOptionBoxes::boxes() const {
    return {m_keepTypes, m_headerOnce, m_sourceColumns};
}

// Keep types and the sheets drop-down depend only on whether a join runs; the header and source
// boxes also need the one-sheet mode.
void JoinOptionBoxes::updateEnabled() {
    m_keepTypes->setEnabled(!m_running);
    m_sheetsLabel->setEnabled(!m_running);
    m_sheets->setEnabled(!m_running);
    for (QCheckBox* oneSheetOnly : {m_headerOnce, m_sourceColumns})
        oneSheetOnly->setEnabled(!m_running && m_oneSheet->isChecked());
}
