#include "shell/JoinOptionBoxes.h"

#include "common/AppSettings.h"
#include "shell/Twips.h"

#include <QCheckBox>
#include <QRadioButton>

namespace {

QCheckBox* makeBox(QWidget* frame, const char* name, const QString& caption, const QString& toolTip,
                   int top) {
    auto* box = new QCheckBox(caption, frame);
    box->setObjectName(QString::fromUtf8(name));
    // Right of the option buttons' captions, inside the frame.
    box->setGeometry(TwipsRect(6075, top, 1665, 255));
    box->setToolTip(toolTip);
    box->setChecked(ReadSetting(QString::fromUtf8(name), QStringLiteral("0")) ==
                    QStringLiteral("1"));
    QObject::connect(box, &QCheckBox::toggled, box, [name](bool on) {
        WriteSetting(QString::fromUtf8(name), on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    return box;
}

} // namespace

JoinOptionBoxes::JoinOptionBoxes(QWidget* frame, QRadioButton* oneSheet)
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
                              750)) {
    connect(m_oneSheet, &QRadioButton::toggled, this, &JoinOptionBoxes::updateEnabled);
    updateEnabled();
}

JoinOptions JoinOptionBoxes::options() const {
    const bool oneSheet = m_oneSheet->isChecked();
    return JoinOptions{m_keepTypes->isChecked(), oneSheet && m_headerOnce->isChecked(),
                       oneSheet && m_sourceColumns->isChecked()};
}

void JoinOptionBoxes::setJoinRunning(bool running) {
    m_running = running;
    updateEnabled();
}

QList<QCheckBox*> JoinOptionBoxes::boxes() const {
    return {m_keepTypes, m_headerOnce, m_sourceColumns};
}

void JoinOptionBoxes::updateEnabled() {
    m_keepTypes->setEnabled(!m_running);
    for (QCheckBox* oneSheetOnly : {m_headerOnce, m_sourceColumns})
        oneSheetOnly->setEnabled(!m_running && m_oneSheet->isChecked());
}
