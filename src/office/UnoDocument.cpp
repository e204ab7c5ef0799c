/*
 * Adapts a UNO spreadsheet document component to Calc::Document. Every UNO step runs through the
 * document's DocumentState::call under a message naming what failed, and closing goes through the
 * same state. Sheets handed out share that state, the document's text format key and one
 * NumberFormatKeys object, both made lazily on first use. Calls that need the view (frame, first
 * sheet, show) fetch the current controller first, which throws when the document has none.
 * MakeUnoDocument is the only way in.
 */
#include "office/UnoDocument.h"

#include "office/UnoSheet.h"

namespace {

class UnoDocument : public Calc::Document {
public:
    // UNO_QUERY_THROW makes construction throw when the component is no spreadsheet document; the
    // sheet container is fetched once, here.
    explicit UnoDocument(Reference<lang::XComponent> component, bool readWhole = true)
        : m_readWhole(readWhole), m_component(std::move(component)),
          m_spreadsheet(m_component, UNO_QUERY_THROW), m_sheets(m_spreadsheet->getSheets()) {}

    // This only checks that a view exists; controller() throws when it does not.
    void getCurrentController() override { controller(); }

    std::shared_ptr<Calc::Frame> getFrame() override {
        // The controller is fetched outside the call below, so a missing view reports its own
        // message rather than the frame's.
        Reference<frame::XController> current = controller();
        return m_state->call(QStringLiteral("The document's window frame could not be found"), [&] {
            Reference<frame::XFrame> frame = current->getFrame();
            if (!frame.is())
                throw OrrindaleError(QStringLiteral("The document has no window frame."));
            return std::make_shared<UnoFrame>(frame);
        });
    }

    std::shared_ptr<Calc::Sheet> getByIndex(int index) override {
        // The message counts from one: index 0 reads "Sheet 1".
        return m_state->call(QStringLiteral("Sheet %1 could not be found").arg(index + 1), [&] {
            Reference<sheet::XSpreadsheet> sheet(
                Reference<container::XIndexAccess>(m_sheets, UNO_QUERY_THROW)->getByIndex(index),
                UNO_QUERY_THROW);
            // Each sheet object is new but gets the document's cached text key, its shared number
            // formats and the same state.
            return std::make_shared<UnoSheet>(sheet, textFormat(), numberFormats(), m_state);
        });
    }

    std::shared_ptr<Calc::Sheet> getByName(const QString& name) override {
        return m_state->call(QStringLiteral("The sheet \"%1\" could not be found").arg(name), [&] {
            Reference<sheet::XSpreadsheet> sheet(m_sheets->getByName(toOUString(name)),
                                                 UNO_QUERY_THROW);
            return std::make_shared<UnoSheet>(sheet, textFormat(), numberFormats(), m_state);
        });
    }

    QStringList getElementNames() override {
        return m_state->call(QStringLiteral("The sheets' names could not be read"), [&] {
            QStringList names;
            for (const rtl::OUString& name : m_sheets->getElementNames())
                names.append(toQString(name));
            return names;
        });
    }

    QPair<QString, QString> filter() override {
        return m_state->call(QStringLiteral("The document's filter could not be read"), [&] {
            // first is FilterName and second is FilterOptions; either stays "" when absent or not
            // text.
            QPair<QString, QString> found;
            const uno::Sequence<beans::PropertyValue> arguments =
                Reference<frame::XModel>(m_component, UNO_QUERY_THROW)->getArgs();
            for (const beans::PropertyValue& argument : arguments) {
                rtl::OUString text;
                if (argument.Name == "FilterName" && (argument.Value >>= text))
                    found.first = toQString(text);
                else if (argument.Name == "FilterOptions" && (argument.Value >>= text))
                    found.second = toQString(text);
            }
            return found;
        });
    }

    bool readWhole() override { return m_readWhole; }

    void moveByName(const QString& name, int position) override {
        m_state->call(QStringLiteral("The sheet \"%1\" could not be moved").arg(name), [&] {
            // The position is narrowed to sal_Int16 for the UNO call.
            m_sheets->moveByName(toOUString(name), static_cast<sal_Int16>(position));
        });
    }

    void insertNewByName(const QString& name, int position) override {
        m_state->call(QStringLiteral("A sheet named \"%1\" could not be added").arg(name), [&] {
            m_sheets->insertNewByName(toOUString(name), static_cast<sal_Int16>(position));
        });
    }

    void removeByName(const QString& name) override {
        m_state->call(QStringLiteral("The sheet \"%1\" could not be removed").arg(name),
                      [&] { m_sheets->removeByName(toOUString(name)); });
    }

    void setUndoEnabled(bool enabled) override {
        m_state->call(QStringLiteral("The document's undo could not be switched"), [&] {
            Reference<beans::XPropertySet>(m_component, UNO_QUERY_THROW)
                ->setPropertyValue(rtl::OUString("IsUndoEnabled"), uno::Any(enabled));
        });
    }

    void storeToURL(const QString& url, const Calc::PropertyList& arguments) override {
        m_state->call(QStringLiteral("The document could not be stored to %1").arg(url), [&] {
            Reference<frame::XStorable>(m_component, UNO_QUERY_THROW)
                ->storeToURL(toOUString(url), toUno(arguments));
        });
    }

    // Closing is left to the state, which every sheet of this document also holds.
    void close() override { m_state->close(m_component); }

private:
    // The document's own key of the plain text format "@".
    sal_Int32 textFormat() {
        // The key is looked up once and cached; later sheets reuse it.
        if (!m_textFormat) {
            Reference<util::XNumberFormatTypes> types(
                Reference<util::XNumberFormatsSupplier>(m_component, UNO_QUERY_THROW)
                    ->getNumberFormats(),
                UNO_QUERY_THROW);
            // The empty Locale asks for the standard text format without a particular locale.
            m_textFormat = types->getStandardFormat(util::NumberFormat::TEXT, lang::Locale());
        }
        return *m_textFormat;
    }

    std::shared_ptr<NumberFormatKeys> numberFormats() {
        // This is made on first use and then shared by every sheet of the document.
        if (!m_numberFormats)
            m_numberFormats = std::make_shared<NumberFormatKeys>(
                Reference<util::XNumberFormatsSupplier>(m_component, UNO_QUERY_THROW));
        return m_numberFormats;
    }

    void activateFirstSheet() override {
        Reference<frame::XController> current = controller();
        m_state->call(QStringLiteral("The first sheet could not be made the active one"), [&] {
            // Index 0 is the first sheet; a document with no sheets fails inside the call.
            Reference<sheet::XSpreadsheet> first(
                Reference<container::XIndexAccess>(m_sheets, UNO_QUERY_THROW)->getByIndex(0),
                UNO_QUERY_THROW);
            Reference<sheet::XSpreadsheetView>(current, UNO_QUERY_THROW)->setActiveSheet(first);
        });
    }

    void show() override {
        Reference<frame::XController> current = controller();
        const Reference<frame::XFrame> frame =
            m_state->call(QStringLiteral("The document's window could not be shown"), [&] {
                // The frame's container window is the one made visible.
                Reference<frame::XFrame> shown = current->getFrame();
                Reference<awt::XWindow> window = shown->getContainerWindow();
                window->setVisible(true);
                // Shown hidden first, a window does not always come to the front by itself.
                if (Reference<awt::XTopWindow> top{window, UNO_QUERY}; top.is())
                    top->toFront();
                return shown;
            });
        // Made hidden, the document has a window of its own: a Start Center that the
        // office shows after the user closed the last result would stay beside it, and
        // one more after each result closed. It takes their place instead, as a document
        // opened from the Start Center does.
        try {
            // A failure here is only logged; the document stays shown.
            closeStartCentersBeside(frame);
        } catch (const uno::Exception& e) {
            qCInfo(lcOffice) << "the Start Centers were not looked for:" << officeMessage(e);
        }
    }

    QString title() override {
        return m_state->call(QStringLiteral("The document's title could not be read"), [&] {
            return toQString(Reference<frame::XTitle>(m_component, UNO_QUERY_THROW)->getTitle());
        });
    }

    void setTitle(const QString& title) override {
        m_state->call(QStringLiteral("The document's title could not be set"), [&] {
            Reference<frame::XTitle>(m_component, UNO_QUERY_THROW)->setTitle(toOUString(title));
        });
    }

    Reference<frame::XController> controller() {
        // An empty controller reference becomes an error, so callers always get a usable view.
        return m_state->call(QStringLiteral("The document's view could not be found"), [&] {
            Reference<frame::XController> current =
                Reference<frame::XModel>(m_component, UNO_QUERY_THROW)->getCurrentController();
            if (!current.is())
                throw OrrindaleError(QStringLiteral("The document has no view."));
            return current;
        });
    }

    bool m_readWhole;
    // Made per document and passed to its sheets by shared pointer, so they all go through one
    // state.
    std::shared_ptr<DocumentState> m_state = std::make_shared<DocumentState>();
    // This must be declared before m_spreadsheet and m_sheets, which the constructor initializes
    // from it in declaration order.
    Reference<lang::XComponent> m_component;
    Reference<sheet::XSpreadsheetDocument> m_spreadsheet;
    Reference<sheet::XSpreadsheets> m_sheets;
    std::optional<sal_Int32> m_textFormat;
    std::shared_ptr<NumberFormatKeys> m_numberFormats;
};

} // namespace

std::shared_ptr<Calc::Document> MakeUnoDocument(Reference<lang::XComponent> component,
                                                bool readWhole) {
    return std::make_shared<UnoDocument>(std::move(component), readWhole);
}
