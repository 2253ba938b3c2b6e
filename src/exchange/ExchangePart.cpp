#include "exchange/ExchangePart.h"

#include "app/Services.h"
#include "exchange/ExportFrm.h"
#include "exchange/ImportFrm.h"

namespace {
class TExchangeServices : public ExchangeServices {
public:
    QDialog* createImportFrm(QWidget* parent) override { return new TImportFrm(parent); }
    QDialog* createExportFrm(QWidget* parent) override { return ExportFrm ? ExportFrm : new TExportFrm(parent); }
};
} // namespace

void RegisterExchangePart() {
    static TExchangeServices services;
    qv::app::setExchange(&services);
}
