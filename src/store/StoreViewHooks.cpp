/*
 * Keeps the one installed hooks pointer, null until setStoreViews sets it.
 */
#include "store/StoreViewHooks.h"

namespace {
StoreViewHooks* g_hooks = nullptr;
} // namespace

StoreViewHooks* storeViews() {
    return g_hooks;
}

void setStoreViews(StoreViewHooks* hooks) {
    g_hooks = hooks;
}
