/*
 * Keeps one process-wide list of windows with the callback that re-texts each, and runs those
 * callbacks by rank, then by order of registration. The list has no lock, so all calls belong on
 * one thread.
 */
#include "app/FormRegistry.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace qv::app {

namespace {

struct Entry {
    QPointer<QObject> form;
    FormRank rank;
    quint64 sequence;
    std::function<void()> applyLanguage;
    QMetaObject::Connection destroyed;
};

std::vector<Entry>& entries() {
    static std::vector<Entry> list;
    return list;
}
quint64 g_sequence = 0;

// A copy in rank order, so an operation may open or close windows while the list is walked.
std::vector<Entry> ordered() {
    std::vector<Entry> copy = entries();
    std::stable_sort(copy.begin(), copy.end(), [](const Entry& a, const Entry& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.sequence < b.sequence;
    });
    return copy;
}

} // namespace

void registerForm(QObject* form, FormRank rank, std::function<void()> applyLanguage) {
    if (!form)
        return;
    // Leaves a window at most one entry; registering again also moves it to the end of its rank.
    unregisterForm(form);
    Entry e{form, rank, ++g_sequence, std::move(applyLanguage), {}};
    e.destroyed = QObject::connect(form, &QObject::destroyed, [form] { unregisterForm(form); });
    entries().push_back(std::move(e));
}

void unregisterForm(QObject* form) {
    auto& list = entries();
    for (auto it = list.begin(); it != list.end();) {
        // QObject clears its QPointers before it emits destroyed, so a dying window's entry is
        // found here by isNull, not by its address.
        if (it->form.isNull() || it->form.data() == form) {
            QObject::disconnect(it->destroyed);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

void applyLanguageToForms() {
    for (const Entry& e : ordered()) {
        // Checked at each step, since an earlier callback may have destroyed this window.
        if (e.applyLanguage && !e.form.isNull())
            e.applyLanguage();
    }
}

} // namespace qv::app
