#pragma once

#include "common/ExitSignals.h"
#include "common/ReportOrigins.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace Calc {
class Document;
class Office;
class Sheet;
} // namespace Calc
class StepRunner;

// The new spreadsheet document a result is held in, in the office: made hidden, its
// default sheets removed once the result's own stand, and handed to the user when the
// join ends. A new one is made when the office that held the last went away. In the
// user's own office, which outlives the program, a signal that ends the program before
// the hand-over closes it: nobody was given it, and hidden, nobody could close it.
class ResultDocument {
public:
    // withoutUndo: the document is written without undo (see Calc::Document::
    // setUndoEnabled), which it has again when handed over.
    ResultDocument(Calc::Office& office, StepRunner& steps, bool withoutUndo)
        : m_office(office), m_steps(steps), m_withoutUndo(withoutUndo) {}

    // A new document, under these steps; the one before is forgotten.
    void create(const JoinSteps::ResultDocumentSteps& at);
    const std::shared_ptr<Calc::Document>& get() const { return m_document; }
    // The document, for a step that needs it; throws when it could not be made.
    Calc::Document& need() const;
    // It went with the office.
    void forget() {
        m_unhanded.reset();
        m_document.reset();
    }

    // The first sheet, which a one-sheet result is written into; nullptr when there is
    // none to be had.
    std::shared_ptr<Calc::Sheet> firstSheet();
    // Of a one-sheet result: the default sheets but the first.
    void removeOtherDefaultSheets();
    // Of a workbook: every default sheet (a document keeps one sheet at least, so only
    // once a file's sheet stands beside them).
    void removeDefaultSheets();

    // The result, complete or as far as the join came, with undo again, opens on its
    // first sheet; in an office with windows it is shown, unless it is only made to be
    // stored. Not when a signal came first: the document is closed then, not given.
    void handOver(bool show);

private:
    void holdUntilHandedOver();
    void removeDefaultSheet(ReportStep step, int index);

    Calc::Office& m_office;
    StepRunner& m_steps;
    const bool m_withoutUndo;
    std::shared_ptr<Calc::Document> m_document;
    // Until it is handed over, a signal closes it (in the user's own office only: a
    // private office ends with the program, and what it holds with it).
    std::optional<UndoneBySignal> m_unhanded;
    QStringList m_defaultSheets;
};
