/*
 * Builds the program's long-lived objects for one test and takes them down again. SetUp makes the
 * environment first, then the settings and dialog, the database module and the parts chosen in
 * Parts; TearDown closes windows, clears the hooks and releases the environment last. startMain is
 * a separate step that needs a finished SetUp, because it reads the recorder for its failure text.
 */
#include "ProgramFixture.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/OptionsFrm.h"
#include "app/Services.h"
#include "editor/AppointmentsFrm.h"
#include "editor/EntryEditors.h"
#include "editor/PopupMenuControlsFrm.h"
#include "editor/RecurrenceSelectionFrm.h"
#include "editor/RichTextActionsDM.h"
#include "mainwin/MainFrm.h"
#include "mainwin/StoreMessages.h"
#include "platform/scheduler/SchedulerStorage.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Skins.h"
#include "store/DatabasesDM.h"
#include "store/EntryStorage.h"
#include "OptionsDialog.h"

#include <QTest>

namespace qv::test {

ProgramFixture::ProgramFixture() = default;
ProgramFixture::ProgramFixture(Parts parts) : m_parts(parts) {}
ProgramFixture::~ProgramFixture() = default;

void ProgramFixture::SetUp() {
    // As the program's application object does.
    qv::installAccessibility(qApp);
    env = std::make_unique<TestEnvironment>();
    prepareEnvironment();
    // A failed ASSERT in prepareEnvironment leaves only that method, so it is looked up here,
    // before the program's parts are built on a half-made environment.
    if (HasFatalFailure())
        return;
    qv::SkinLibrary::reload();
    lookAndFeelController() = TcxLookAndFeelController();
    options = newOptionsDialog(); // each test starts as a new run
    RegisterStoreMessages();
    db = std::make_unique<TDatabasesDM>();
    // The palette brings the command module with it, even when commandModule is false.
    if (m_parts.commandModule || m_parts.palette)
        module = std::make_unique<TRichTextActionsDM>();
    if (m_parts.palette)
        palette = std::make_unique<TPopupMenuControlsFrm>();
    if (m_parts.entryEditors) {
        RegisterRecurrenceQuestion();
        RegisterEntryEditors();
    }
    dialogs = std::make_unique<DialogRecorder>();
}

void ProgramFixture::TearDown() {
    for (TAppointmentsFrm* f : EntryEditorForms().FEditorForms())
        delete f;
    main.reset();
    dialogs.reset();
    qv::app::setEntryEditors(nullptr);
    qv::app::setRecurrenceQuestion(nullptr);
    palette.reset();
    module.reset();
    db.reset();
    qv::app::setStoreMessages(nullptr);
    options.reset();
    EntriesStorage().clear();
    CloseLanguageFile();
    qv::resetPlatformTexts();
    lookAndFeelController() = TcxLookAndFeelController();
    env.reset();
}

TMainFrm& ProgramFixture::startMain(bool shown) {
    // The old window goes before the new one is constructed; assignment alone would have both
    // alive for a moment.
    main.reset();
    main = std::make_unique<TMainFrm>();
    EXPECT_TRUE(main->created()) << qPrintable(dialogs->lastMessageText());
    if (shown) {
        main->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main.get(), kStateWaitMs));
    }
    return *main;
}

} // namespace qv::test
