#include "info/InfoPart.h"

#include "app/Services.h"
#include "info/TipOfTheDayFrm.h"

namespace {

class TInfoServices : public InfoServices {
public:
    void ShowTipOfTheDay() override { TTipOfTheDayFrm::ShowTipOfTheDay(); }
};

} // namespace

void RegisterInfoPart() {
    static TInfoServices services;
    qv::app::setInfo(&services);
}
