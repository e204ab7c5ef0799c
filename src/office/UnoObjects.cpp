// The office's desktop, which loads documents, and the service manager that makes it.

#include "office/UnoObjects.h"

#include "office/DesktopContents.h"
#include "office/UnoDocument.h"

namespace {

// Runs an office command on a frame through the office's dispatch helper. The frame is cast to
// UnoFrame without a check, so it must be one of those; if its office frame offers no
// XDispatchProvider, the query throws inside officeCall.
class UnoDispatchHelper : public Calc::DispatchHelper {
public:
    explicit UnoDispatchHelper(Reference<frame::XDispatchHelper> helper)
        : m_helper(std::move(helper)) {}

    void executeDispatch(Calc::Frame& frame, const QString& command, const QString& target,
                         int searchFlags, const Calc::PropertyList& arguments) override {
        // officeCall reports any failure under a message that names the command, so the caller can
        // tell which dispatch failed.
        officeCall(QStringLiteral("The command %1 failed").arg(command), [&] {
            Reference<frame::XDispatchProvider> provider(static_cast<UnoFrame&>(frame).frame,
                                                         UNO_QUERY_THROW);
            m_helper->executeDispatch(provider, toOUString(command), toOUString(target),
                                      searchFlags, toUno(arguments));
        });
    }

private:
    Reference<frame::XDispatchHelper> m_helper;
};

// Answers every question the office would ask while it loads a file hidden (there is
// nobody to answer it) by cancelling, and notes whether it asked for a password.
class LoadQuestions : public cppu::WeakImplHelper1<task::XInteractionHandler> {
public:
    // Set by handle() during a load and read by askedForPassword() once that load has returned.
    bool passwordAsked = false;

    void SAL_CALL handle(const Reference<task::XInteractionRequest>& request) override {
        // The flag is set before the request is cancelled, so a password request still counts even
        // though it is then aborted.
        if (request->getRequest().isExtractableTo(cppu::UnoType<task::PasswordRequest>::get()))
            passwordAsked = true;
        // Only the first abort among the continuations is selected. If none of them is an abort,
        // nothing is selected.
        for (const Reference<task::XInteractionContinuation>& choice :
             request->getContinuations()) {
            Reference<task::XInteractionAbort> abort(choice, UNO_QUERY);
            if (abort.is()) {
                abort->select();
                return;
            }
        }
    }
};

class UnoDesktop : public Calc::Desktop {
public:
    explicit UnoDesktop(Reference<frame::XDesktop2> desktop) : m_desktop(std::move(desktop)) {}

    // Gives nullptr when the office hands back no component without wanting a password, or when
    // the file opened as something other than a spreadsheet. Throws UnusableInputError when a
    // password was wanted.
    std::shared_ptr<Calc::Document>
    loadComponentFromURL(const QString& url, const QString& target, int searchFlags,
                         const Calc::PropertyList& arguments) override {
        Reference<lang::XComponent> component;
        try {
            component = officeCall(QStringLiteral("The office could not open %1").arg(url), [&] {
                return m_desktop->loadComponentFromURL(toOUString(url), toOUString(target),
                                                       searchFlags, toUno(arguments));
            });
        } catch (const OfficeAwayError&) {
            throw;
        } catch (const OrrindaleError&) {
            // On any other failure, the file is loaded a second time to learn whether a password
            // was the cause. A password error then replaces the office's own error; otherwise the
            // first error is rethrown.
            if (askedForPassword(url, target, searchFlags, arguments))
                throw passwordProtected(url);
            throw;
        }
        // A load that returns no component but raises no error is probed the same way.
        if (!component.is()) {
            if (askedForPassword(url, target, searchFlags, arguments))
                throw passwordProtected(url);
            return nullptr;
        }
        if (!Reference<sheet::XSpreadsheetDocument>(component, UNO_QUERY).is()) {
            // Opened as something else (a text document, a drawing): not ours to keep open.
            try {
                // A failed close is only logged, so the caller still gets nullptr and not an
                // error.
                closeComponent(component);
            } catch (const uno::Exception& e) {
                qCInfo(lcOffice) << "a document that is no spreadsheet stayed open:"
                                 << officeMessage(e);
            }
            return nullptr;
        }
        // Checked here, in the thread that asked for the file (a reader's, often).
        const QString path = QUrl(url).toLocalFile();
        const bool whole = path.isEmpty() || PackageIsWhole(path);
        // Any failure while wrapping the component is reported as a document without sheets.
        return officeCall(QStringLiteral("The document opened from %1 has no sheets").arg(url),
                          [&] { return MakeUnoDocument(component, whole); });
    }

private:
    // A file the office would not open: tried once more with someone to answer its
    // questions, to tell whether it wanted a password. Only then: a handler must answer
    // every question, and the first load should take the office's own defaults (the
    // import options of a .csv file, for one).
    bool askedForPassword(const QString& url, const QString& target, int searchFlags,
                          const Calc::PropertyList& arguments) {
        // The rtl::Reference keeps the handler alive while the office holds it, and lets
        // passwordAsked be read once the load is over.
        rtl::Reference<LoadQuestions> questions(new LoadQuestions);
        uno::Sequence<beans::PropertyValue> properties = toUno(arguments);
        // The handler is appended as the last property, after the caller's arguments.
        properties.realloc(properties.getLength() + 1);
        properties.getArray()[properties.getLength() - 1] =
            beans::PropertyValue(rtl::OUString("InteractionHandler"), 0,
                                 uno::Any(Reference<task::XInteractionHandler>(questions.get())),
                                 beans::PropertyState_DIRECT_VALUE);
        try {
            // Called directly and not through officeCall, so a failure here is only logged and
            // never replaces the first error.
            Reference<lang::XComponent> component = m_desktop->loadComponentFromURL(
                toOUString(url), toOUString(target), searchFlags, properties);
            // Anything that does open is closed at once: only the question the office asked
            // matters.
            if (component.is())
                closeComponent(component);
        } catch (const uno::Exception& e) {
            // The first attempt's failure is the one reported.
            qCInfo(lcOffice) << "the second load failed as well:" << officeMessage(e);
        }
        // Also false when the second load failed for some reason other than a password.
        return questions->passwordAsked;
    }

    // The message names the local path of the file, and the error carries the tag
    // "password-protected".
    static UnusableInputError passwordProtected(const QString& url) {
        return UnusableInputError(
            QStringLiteral("%1 is protected by a password and cannot be opened without it.")
                .arg(QUrl(url).toLocalFile()),
            QStringLiteral("password-protected"));
    }

    Reference<frame::XDesktop2> m_desktop;
};

class UnoServiceManager : public Calc::ServiceManager {
public:
    explicit UnoServiceManager(Reference<uno::XComponentContext> context)
        : m_context(std::move(context)) {}

    // Each call creates a new UnoDesktop over a desktop fetched from the stored context.
    std::shared_ptr<Calc::Desktop> createDesktop() override {
        return officeCall(QStringLiteral("The office's desktop could not be created"), [&] {
            return std::make_shared<UnoDesktop>(frame::Desktop::create(m_context));
        });
    }

    std::shared_ptr<Calc::DispatchHelper> createDispatchHelper() override {
        return officeCall(QStringLiteral("The office's dispatch helper could not be created"), [&] {
            return std::make_shared<UnoDispatchHelper>(frame::DispatchHelper::create(m_context));
        });
    }

    // Read by ListDesktop, which needs the UNO context behind the abstract manager.
    const Reference<uno::XComponentContext>& context() const { return m_context; }

private:
    Reference<uno::XComponentContext> m_context;
};

} // namespace

std::shared_ptr<Calc::ServiceManager>
MakeUnoServiceManager(const Reference<uno::XComponentContext>& context) {
    return std::make_shared<UnoServiceManager>(context);
}

// Counts the office's frames, the hidden ones among them, its start centers and its open
// components, all inside one officeCall.
DesktopContents ListDesktop(Calc::Office& office) {
    const std::shared_ptr<Calc::ServiceManager> manager = office.serviceManager();
    const auto* uno = dynamic_cast<const UnoServiceManager*>(manager.get());
    // A manager that is not a UnoServiceManager has no context to list, so the call is refused.
    if (!uno)
        throw OrrindaleError(QStringLiteral("The office is no LibreOffice reached over UNO."));
    return officeCall(QStringLiteral("The office's windows could not be listed"), [&] {
        DesktopContents contents;
        const Reference<frame::XDesktop2> desktop = frame::Desktop::create(uno->context());
        const Reference<container::XIndexAccess> frames(
            Reference<frame::XFramesSupplier>(desktop, UNO_QUERY_THROW)->getFrames(),
            UNO_QUERY_THROW);
        for (sal_Int32 index = 0; index < frames->getCount(); ++index) {
            const Reference<frame::XFrame> frame(frames->getByIndex(index), UNO_QUERY_THROW);
            ++contents.frames;
            // This is a soft query, so a frame whose container window has no XWindow2 is counted
            // as visible.
            const Reference<awt::XWindow2> window(frame->getContainerWindow(), UNO_QUERY);
            if (window.is() && !window->isVisible())
                ++contents.hiddenFrames;
            if (isStartCenter(frame))
                ++contents.startCenters;
        }
        const Reference<container::XEnumeration> components =
            desktop->getComponents()->createEnumeration();
        while (components->hasMoreElements()) {
            // The element is discarded: only the number of components is wanted.
            components->nextElement();
            ++contents.components;
        }
        return contents;
    });
}
