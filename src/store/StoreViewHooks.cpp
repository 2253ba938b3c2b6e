#include "store/StoreViewHooks.h"

namespace {
StoreViewHooks g_standIn;
StoreViewHooks* g_hooks = nullptr;
} // namespace

StoreViewHooks& storeViews() {
    return g_hooks ? *g_hooks : g_standIn;
}

void setStoreViews(StoreViewHooks* hooks) {
    g_hooks = hooks;
}
