#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <functional>

class StepRunner;

// A workbook sheet whose name was shortened to fit the result's format.
struct ShortenedSheet {
    QString path; // the input it holds
    QString name; // as the sheet is named
};

// The sheets of a workbook result, a sheet per file: their free names, the names
// shortened to the format, and the files a full workbook could not take.
class WorkbookSheets {
public:
    // nameLimit: the longest name the result's format keeps; 0: any.
    WorkbookSheets(StepRunner& steps, int nameLimit) : m_steps(steps), m_nameLimit(nameLimit) {}

    // Whether a sheet of this name stands already, for a result held in the office;
    // it may throw, reported with the name's step.
    using TakenRule = std::function<bool(const QString& name)>;
    // The free name of the sheet made for the file at input, made from sheetSource;
    // a name shortened to fit is noted, to be told with its file. taken: the office's
    // rule; none for a result file, whose names taken are those given so far.
    QString nameFor(const QString& sheetSource, const QString& input, const TakenRule& taken = {});
    // The name a sheet of a file is made from when a file gives more than one: the
    // file's, then the sheet's ("Sales 2013 Jan" from fileSource "Sales 2013.csv").
    static QString SheetSourceOf(const QString& fileSource, const QString& sheetName);
    const QList<ShortenedSheet>& shortened() const { return m_shortened; }

    // How many sheets the workbook holds; past them, each file is noted.
    void setLimit(int sheets) { m_limit = sheets; }
    int limit() const { return m_limit; }
    // False, and the file noted, when the workbook already holds `made` sheets of its
    // limit.
    bool roomFor(int made, const QString& input);
    // Said once, after the join: which files did not fit, and why.
    void reportPastLastSheet();

private:
    QString freeName(const QString& wanted, const TakenRule& takenInOffice);

    StepRunner& m_steps;
    const int m_nameLimit;
    int m_limit = 0;
    QSet<QString> m_given; // the names of a result file's sheets, case folded
    QList<ShortenedSheet> m_shortened;
    QStringList m_pastLastSheet; // the files a full workbook could not take
};
