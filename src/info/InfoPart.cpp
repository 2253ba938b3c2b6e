#include "info/InfoPart.h"

#include "app/Services.h"
#include "info/AboutFrm.h"
#include "info/NewsletterFrm.h"
#include "info/ProgramFrm.h"
#include "info/TipOfTheDayFrm.h"

namespace {

class TInfoServices : public InfoServices {
public:
    void ShowTipOfTheDay() override { TTipOfTheDayFrm::ShowTipOfTheDay(); }
    void ShowAbout() override { TAboutFrm::ShowAbout(); }
    void ShowNewsletter() override { TNewsletterFrm::ShowNewsletter(); }
    void RunSiblingProgram(const QString& name) override {
        if (name == QLatin1String("Drevant"))
            TProgramFrm::RunDrevant();
        else if (name == QLatin1String("Ferrolin"))
            TProgramFrm::RunFerrolin();
    }
};

} // namespace

void RegisterInfoPart() {
    static TInfoServices services;
    qv::app::setInfo(&services);
}
