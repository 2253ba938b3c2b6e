/*
 * Wraps one GSettings schema so that keys are checked before GIO sees them and change signals can
 * be driven by a foreign event loop. open() makes two GSettings objects on a private main context:
 * single writes go through settings at once, while grouped writes collect in batch until they are
 * applied or reverted together. Reads and change signals use settings. After watch(), the caller
 * has to keep calling dispatch(), since nothing else here runs that context.
 */
#include "platform/desktop/GSettings.h"

#include <gio/gio.h>

namespace qv::gio {

struct Settings::Data {
    GMainContext* context = nullptr;
    GSettingsSchema* schema = nullptr;
    GSettings* settings = nullptr;
    GSettings* batch = nullptr; // delays its writes until they go as one change
    gulong handler = 0;
    std::function<void(const std::string&)> onChange;
    std::vector<GPollFD> fds;

    ~Data() {
        if (settings) {
            // The handler goes first: its data pointer is this object, and unref alone would not
            // end the signal if someone else still held settings.
            if (handler)
                g_signal_handler_disconnect(settings, handler);
            g_object_unref(settings);
        }
        if (batch)
            g_object_unref(batch);
        if (schema)
            g_settings_schema_unref(schema);
        if (context)
            g_main_context_unref(context);
    }

    // The key's schema entry, or null for a key the schema lacks (GIO aborts on those).
    GSettingsSchemaKey* key(const std::string& name) const {
        return g_settings_schema_has_key(schema, name.c_str()) ? g_settings_schema_get_key(schema, name.c_str())
                                                               : nullptr;
    }

    // The text as a value of the key's type, floating; null (and *error says why) when it is none.
    GVariant* parse(const std::string& name, const std::string& text, std::string* error) const {
        GSettingsSchemaKey* k = key(name);
        if (!k) {
            if (error)
                *error = "no key " + name;
            return nullptr;
        }
        GError* parseError = nullptr;
        // The key's type guides the parser: a plain 5 becomes a uint32 for a key of that type,
        // where it would otherwise be read as an int32.
        GVariant* value =
            g_variant_parse(g_settings_schema_key_get_value_type(k), text.c_str(), nullptr, nullptr, &parseError);
        g_settings_schema_key_unref(k);
        if (!value) {
            if (error)
                *error = std::string("cannot read the value for ") + name + ": " + parseError->message;
            g_error_free(parseError);
        }
        return value;
    }

    // Takes value, floating or not.
    bool set(GSettings* target, const std::string& name, GVariant* value, std::string* error) {
        // Turns a floating reference into an owned one, or takes over a full one, so the unref at
        // the end balances on every path, refusals included.
        g_variant_take_ref(value);
        GSettingsSchemaKey* k = key(name);
        bool ok = false;
        // Type and range are checked before the write because g_settings_set_value() expects a
        // value that fits the key; its own false then means the key is not writable.
        if (!k) {
            if (error)
                *error = "no key " + name;
        } else if (!g_variant_is_of_type(value, g_settings_schema_key_get_value_type(k)) ||
                   !g_settings_schema_key_range_check(k, value)) {
            if (error)
                *error = "a value out of range for " + name;
        } else if (!g_settings_set_value(target, name.c_str(), value)) {
            if (error)
                *error = name + " is not writable";
        } else {
            ok = true;
        }
        if (k)
            g_settings_schema_key_unref(k);
        g_variant_unref(value);
        return ok;
    }
};

namespace {

void changed(GSettings*, gchar* key, gpointer data) {
    auto* d = static_cast<Settings::Data*>(data);
    // watch({}) leaves the signal connected and only empties the function, so this test is what
    // silences it.
    if (d->onChange)
        d->onChange(key ? key : "");
}

} // namespace

Settings::Settings(std::unique_ptr<Data> data) : d(std::move(data)) {}

Settings::~Settings() = default;

std::unique_ptr<Settings> Settings::open(const std::string& schema) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // TRUE lets the search go on to parent sources. The reference it returns passes to Data, which
    // releases it.
    GSettingsSchema* found = source ? g_settings_schema_source_lookup(source, schema.c_str(), TRUE) : nullptr;
    if (!found)
        return nullptr;
    auto data = std::make_unique<Data>();
    data->schema = found;
    // Our loop polls the context without holding it: sources attached from GIO's threads must
    // wake it all the same.
    data->context = g_main_context_new_with_flags(G_MAIN_CONTEXT_FLAGS_OWNERLESS_POLLING);
    // Change signals come in on the context that is the thread's default while the object is made.
    g_main_context_push_thread_default(data->context);
    data->settings = g_settings_new_full(found, nullptr, nullptr);
    data->batch = g_settings_new_full(found, nullptr, nullptr);
    g_main_context_pop_thread_default(data->context);
    g_settings_delay(data->batch);
    return std::unique_ptr<Settings>(new Settings(std::move(data)));
}

bool Settings::hasKey(const std::string& key) const {
    return g_settings_schema_has_key(d->schema, key.c_str());
}

std::string Settings::text(const std::string& key) const {
    if (!hasKey(key))
        return {};
    GVariant* value = g_settings_get_value(d->settings, key.c_str());
    // TRUE adds a type where the text alone would be ambiguous, as in uint32 5, so the text can be
    // parsed back to the same type.
    gchar* printed = g_variant_print(value, TRUE);
    std::string out(printed);
    g_free(printed);
    g_variant_unref(value);
    return out;
}

std::string Settings::string(const std::string& key) const {
    if (!hasKey(key))
        return {};
    GVariant* value = g_settings_get_value(d->settings, key.c_str());
    std::string out;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        out = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    return out;
}

bool Settings::setString(const std::string& key, const std::string& value, std::string* error) {
    // With an explicit length the check also refuses embedded zero bytes, so c_str() below cannot
    // cut the value short.
    if (!g_utf8_validate(value.data(), gssize(value.size()), nullptr)) {
        if (error)
            *error = "a value for " + key + " that is not UTF-8";
        return false;
    }
    return d->set(d->settings, key, g_variant_new_string(value.c_str()), error);
}

bool Settings::setStrings(const std::vector<std::pair<std::string, std::string>>& values, std::string* error) {
    for (const auto& [key, value] : values) {
        if (!g_utf8_validate(value.data(), gssize(value.size()), nullptr) ||
            !d->set(d->batch, key, g_variant_new_string(value.c_str()), error)) {
            // set() gives its own reason, so an error still empty here means that the UTF-8 check
            // refused the value.
            if (error && error->empty())
                *error = "a value for " + key + " that is not UTF-8";
            // Drops the keys already collected, or the next apply would carry them along.
            g_settings_revert(d->batch);
            return false;
        }
    }
    g_settings_apply(d->batch);
    return true;
}

bool Settings::setText(const std::string& key, const std::string& text, std::string* error) {
    GVariant* value = d->parse(key, text, error);
    return value && d->set(d->settings, key, value, error);
}

std::string Settings::defaultText(const std::string& key) const {
    GSettingsSchemaKey* k = d->key(key);
    if (!k)
        return {};
    GVariant* value = g_settings_schema_key_get_default_value(k);
    g_settings_schema_key_unref(k);
    gchar* printed = g_variant_print(value, TRUE);
    std::string out(printed);
    g_free(printed);
    g_variant_unref(value);
    return out;
}

bool Settings::isSet(const std::string& key) const {
    if (!hasKey(key))
        return false;
    // A user value equal to the default still counts as set; only the lack of one gives null.
    GVariant* value = g_settings_get_user_value(d->settings, key.c_str());
    if (!value)
        return false;
    g_variant_unref(value);
    return true;
}

bool Settings::setOrReset(const std::vector<std::pair<std::string, std::string>>& values, std::string* error) {
    for (const auto& [key, text] : values) {
        if (!hasKey(key)) {
            if (error)
                *error = "no key " + key;
            g_settings_revert(d->batch);
            return false;
        }
        // Empty text is free to mean a reset because an empty string value is written as two
        // quotes. So 'zoom' is parsed and set, while no text at all brings back the default.
        if (text.empty()) {
            g_settings_reset(d->batch, key.c_str());
            continue;
        }
        GVariant* value = d->parse(key, text, error);
        if (!value || !d->set(d->batch, key, value, error)) {
            g_settings_revert(d->batch);
            return false;
        }
    }
    g_settings_apply(d->batch);
    return true;
}

void Settings::sync() {
    g_settings_sync();
}

void Settings::watch(std::function<void(const std::string& key)> onChange) {
    d->onChange = std::move(onChange);
    // A later call only swaps the function: the handler is connected once and reaches the current
    // function through Data.
    if (d->handler || !d->onChange)
        return;
    d->handler = g_signal_connect(d->settings, "changed", G_CALLBACK(changed), d.get());
}

Settings::Wait Settings::dispatch() {
    Wait wait;
    // Zero with no fds asks the caller to come back at once. It is returned when another thread
    // owns the context, or when all 64 rounds found work and the caller's loop should get a turn.
    wait.timeoutMs = 0;
    if (!g_main_context_acquire(d->context))
        return wait;
    // The steps of one iteration, with a poll that never waits: what is left to wait for goes
    // back to the caller's loop.
    for (int round = 0; round < 64; ++round) {
        gint priority = 0;
        g_main_context_prepare(d->context, &priority);
        gint timeout = -1;
        if (d->fds.empty())
            d->fds.resize(4);
        gint n = g_main_context_query(d->context, priority, &timeout, d->fds.data(), gint(d->fds.size()));
        // The query returns how many slots it needs, which can exceed those given: with 4 slots
        // and 6 needed, the array grows to 6 and the query runs again.
        if (n > gint(d->fds.size())) {
            d->fds.resize(size_t(n));
            n = g_main_context_query(d->context, priority, &timeout, d->fds.data(), n);
        }
        g_poll(d->fds.data(), guint(n), 0);
        // Dispatching can change which fds and time-out matter, so the round starts over instead
        // of reporting stale ones.
        if (g_main_context_check(d->context, priority, d->fds.data(), n)) {
            g_main_context_dispatch(d->context);
            continue;
        }
        // Reached only when nothing was ready. An fd without G_IO_IN is reported as one to wait on
        // for writing.
        for (gint i = 0; i < n; ++i)
            wait.fds.emplace_back(d->fds[size_t(i)].fd, !(d->fds[size_t(i)].events & G_IO_IN));
        wait.timeoutMs = timeout;
        break;
    }
    g_main_context_release(d->context);
    return wait;
}

} // namespace qv::gio
