#pragma once

#include <functional>

class QObject;

// The open windows that take a new language. app/ cannot see the windows built above it, so each
// window registers its ApplyLanguage when it is created; the registration ends by itself when the
// window is destroyed.
namespace qv::app {

// The order in which a language change reaches the windows; windows of one rank go in the order
// they registered (entry editors: the order in which they were opened).
enum class FormRank {
    MainFrm = 1,
    OptionsFrm,
    PopupMenuControlsFrm,
    RichTextActionsDM,
    AppointmentsFrm,
    PrintPreviewFrm1,
    FindFrm,
    TipOfTheDayFrm,
    EntriesListFrm,
    UpdateCheckerFrm,
};

// Registering a window again replaces its operation.
void registerForm(QObject* form, FormRank rank, std::function<void()> applyLanguage);
void unregisterForm(QObject* form);

// Runs ApplyLanguage of every registered window that is still alive, in rank order.
void applyLanguageToForms();

} // namespace qv::app
