#include "print/PrintPart.h"

#include "app/Services.h"
#include "mainwin/MainFrm.h"
#include "platform/ui/Dialogs.h"
#include "editor/RichTextActionsDM.h"
#include "print/CalendarPrintFrm2.h"
#include "print/PrintPreviewFrm1.h"
#include "print/PrintSettings.h"
#include "store/DatabasesDM.h"

#include <QPointer>

namespace {

class TPrintServices : public PrintServices {
public:
    void ShowPrintDialog() override {
        // One report at a time: the user closes the open one first.
        if (qv::print::ReportWindowBusy())
            return;
        if (!databasesDM() || m_dialog || !databasesDM()->OpenPrintTemplates())
            return;
        m_dialog = new TCalendarPrintFrm2(mainFrm());
        if (mainFrm())
            mainFrm()->placeOverMainWindow(m_dialog);
        try {
            databasesDM()->ADOTableCalendarPrint.open();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
            delete m_dialog.data();
            databasesDM()->ClosePrintTemplates();
            return;
        }
        qv::execDialog(m_dialog, QStringLiteral("CalendarPrintFrm2"));
        // Closing releases the dialog; one that was only answered through the seam goes here.
        delete m_dialog.data();
        databasesDM()->ClosePrintTemplates();
    }
    void LoadPrintSettings() override {
        if (RichTextActionsDM)
            ::LoadPrintSettings(*RichTextActionsDM);
    }
    void SavePrintSettings() override {
        if (RichTextActionsDM)
            ::SavePrintSettings(*RichTextActionsDM);
    }

private:
    // The open Print dialog: a second Print command while it is up does nothing.
    QPointer<TCalendarPrintFrm2> m_dialog;
};

} // namespace

void RegisterPrintPart() {
    static TPrintServices services;
    qv::app::setPrint(&services);
}
