/*
 * Turns Windows language identifiers into locale names and display names, and QLocale objects back
 * into identifiers, by linear scans of one constant table. The position of an entry matters as
 * well as its content, because languageIdOf() falls back on the first entry of a language. The
 * list for display is therefore sorted in a copy, and the table itself keeps its order.
 */
#include "platform/spell/Languages.h"

#include <algorithm>

namespace qv {

namespace {

// The first entry of a language is its main one.
const LanguageId kIds[] = {
    {1078, "af_ZA"}, {1025, "ar_SA"}, {3073, "ar_EG"},  {1068, "az_AZ"}, {1059, "be_BY"}, {1026, "bg_BG"},
    {1093, "bn_IN"}, {5146, "bs_BA"}, {1027, "ca_ES"},  {1029, "cs_CZ"}, {1106, "cy_GB"}, {1030, "da_DK"},
    {1031, "de_DE"}, {3079, "de_AT"}, {2055, "de_CH"},  {1032, "el_GR"}, {1033, "en_US"}, {2057, "en_GB"},
    {3081, "en_AU"}, {4105, "en_CA"}, {6153, "en_IE"},  {5129, "en_NZ"}, {7177, "en_ZA"}, {16393, "en_IN"},
    {3082, "es_ES"}, {2058, "es_MX"}, {11274, "es_AR"}, {1061, "et_EE"}, {1069, "eu_ES"}, {1065, "fa_IR"},
    {1035, "fi_FI"}, {1036, "fr_FR"}, {2060, "fr_BE"},  {3084, "fr_CA"}, {4108, "fr_CH"}, {2108, "ga_IE"},
    {1110, "gl_ES"}, {1095, "gu_IN"}, {1037, "he_IL"},  {1081, "hi_IN"}, {1050, "hr_HR"}, {1038, "hu_HU"},
    {1067, "hy_AM"}, {1057, "id_ID"}, {1039, "is_IS"},  {1040, "it_IT"}, {2064, "it_CH"}, {1041, "ja_JP"},
    {1079, "ka_GE"}, {1087, "kk_KZ"}, {1042, "ko_KR"},  {1063, "lt_LT"}, {1062, "lv_LV"}, {1071, "mk_MK"},
    {1104, "mn_MN"}, {1086, "ms_MY"}, {1082, "mt_MT"},  {1044, "nb_NO"}, {1043, "nl_NL"}, {2067, "nl_BE"},
    {2068, "nn_NO"}, {1045, "pl_PL"}, {1046, "pt_BR"},  {2070, "pt_PT"}, {1048, "ro_RO"}, {1049, "ru_RU"},
    {1051, "sk_SK"}, {1060, "sl_SI"}, {1052, "sq_AL"},  {2074, "sr_RS"}, {1053, "sv_SE"}, {1089, "sw_KE"},
    {1097, "ta_IN"}, {1098, "te_IN"}, {1054, "th_TH"},  {1055, "tr_TR"}, {1058, "uk_UA"}, {1056, "ur_PK"},
    {1091, "uz_UZ"}, {1066, "vi_VN"}, {2052, "zh_CN"},  {1028, "zh_TW"},
};

} // namespace

QList<LanguageId> spellLanguages() {
    QList<LanguageId> out(std::begin(kIds), std::end(kIds));
    // Equal names would keep their table order, as the sort is stable. Both names are built anew
    // for each comparison, which a table this small can bear.
    std::stable_sort(out.begin(), out.end(), [](const LanguageId& a, const LanguageId& b) {
        return languageDisplayName(a.id).localeAwareCompare(languageDisplayName(b.id)) < 0;
    });
    return out;
}

// An exact match of language and territory wins before the language alone is tried. de_AT gives
// 3079 directly, while de_LU is not in the table and falls through to the second loop, which stops
// at de_DE and gives 1031.
int languageIdOf(const QLocale& locale) {
    const QString name = locale.name();
    for (const LanguageId& l : kIds)
        if (name == QLatin1String(l.locale))
            return l.id;
    for (const LanguageId& l : kIds)
        if (QLocale(QString::fromLatin1(l.locale)).language() == locale.language())
            return l.id;
    return 0;
}

// The name is put together from QLocale's own English names, so 2058 becomes es_MX and then
// "Spanish (Mexico)".
QString languageDisplayName(int id) {
    for (const LanguageId& l : kIds) {
        if (l.id != id)
            continue;
        const QLocale loc(QString::fromLatin1(l.locale));
        return QStringLiteral("%1 (%2)").arg(QLocale::languageToString(loc.language()),
                                             QLocale::territoryToString(loc.territory()));
    }
    return {};
}

} // namespace qv
