/*
 * Gives the application its import and export dialogs through one static service object, which
 * must outlive its registration.
 */
#include "exchange/ExchangePart.h"

#include "app/Services.h"
#include "exchange/ExportFrm.h"
#include "exchange/ImportFrm.h"

#include <QPointer>

namespace {
class TExchangeServices : public ExchangeServices {
public:
    QDialog* createImportFrm(QWidget* parent) override { return new TImportFrm(parent); }
    QDialog* createExportFrm(QWidget* parent) override {
        // The pointer turns null when the dialog is deleted, so the next request builds a new one.
        if (!m_export)
            m_export = new TExportFrm(parent);
        return m_export;
    }

private:
    QPointer<TExportFrm> m_export;
};
} // namespace

void RegisterExchangePart() {
    static TExchangeServices services;
    qv::app::setExchange(&services);
}
