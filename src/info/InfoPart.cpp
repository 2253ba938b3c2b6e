/*
 * Connects the InfoServices interface to the information windows: the overrides pass calls on to
 * the forms, the update check or the shell and keep no state. RegisterInfoPart hands one shared
 * instance to the application.
 */
#include "info/InfoPart.h"

#include "app/Services.h"
#include "app/SharedFunctions.h"
#include "info/AboutFrm.h"
#include "info/InfoCommon.h"
#include "info/NewsletterFrm.h"
#include "info/ProgramFrm.h"
#include "info/TipOfTheDayFrm.h"
#include "info/UpdateCheck.h"

namespace {

class TInfoServices : public InfoServices {
public:
    void ShowTipOfTheDay() override { TTipOfTheDayFrm::ShowTipOfTheDay(); }
    void ShowAbout() override { TAboutFrm::ShowAbout(); }
    void ShowNewsletter() override { TNewsletterFrm::ShowNewsletter(); }
    void RunSiblingProgram(SiblingProgram program) override {
        switch (program) {
        case SiblingProgram::Drevant:
            TProgramFrm::RunDrevant();
            break;
        case SiblingProgram::Ferrolin:
            TProgramFrm::RunFerrolin();
            break;
        }
    }
    void ShowHomePage() override { ShellOpen(qv::info::kHomePage); }
    bool UpdateCheckBusy() const override { return qv::info::UpdateCheckBusy(); }
    void StartUpdateCheck(bool silent) override { qv::info::StartUpdateCheck(silent); }
};

} // namespace

void RegisterInfoPart() {
    // Only the address is handed over, so the object is static to outlive the function and serve
    // later calls through that pointer.
    static TInfoServices services;
    qv::app::setInfo(&services);
}
