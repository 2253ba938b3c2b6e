#include "app/OptionSettings.h"

#include "app/DisplayState.h"
#include "app/OptionsControls.h"
#include "app/OptionsFrm.h"
#include "app/Services.h"
#include "platform/core/ProgramFolder.h"
#include "platform/registry/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QtEndian>

#include <cstring>

namespace {

const QString kProductKey = QStringLiteral("\\Software\\Velmora\\Quorvel");
const QString kOptionsKey = kProductKey + QStringLiteral("\\Options");
const QString kCalendarKey = kProductKey + QStringLiteral("\\Options\\Calendar");
const QString kMainFormKey = kProductKey + QStringLiteral("\\MainForm");
const QString kToolbarsPath = kProductKey + QStringLiteral("\\MainForm\\Toolbars");
constexpr int kToolbarsVersion = 4;
constexpr double kChangerTimeUnset = -700000.0;

// Reads of one open key. A value that must be there but is missing or of another type gives its
// first-run default and marks the options for saving, so a damaged key heals itself.
class OptionReader {
public:
    explicit OptionReader(qv::Registry& reg) : m_reg(reg) {}
    bool corrected = false;

    bool has(const QString& name) const { return m_reg.valueExists(name); }
    bool isInteger(const QString& name) const { return m_reg.getDataType(name) == qv::RegDataType::Integer; }
    bool isText(const QString& name) const {
        const qv::RegDataType t = m_reg.getDataType(name);
        return t == qv::RegDataType::String || t == qv::RegDataType::ExpandString;
    }
    // required: the value must exist (a missing one is corrected); otherwise it quietly falls back.
    int integer(const QString& name, int fallback, bool required) {
        if (isInteger(name))
            return m_reg.readInteger(name);
        if (required || has(name))
            corrected = true;
        return fallback;
    }
    bool boolean(const QString& name, bool fallback, bool required) {
        return integer(name, fallback ? 1 : 0, required) != 0;
    }
    QString text(const QString& name, const QString& fallback = {}) {
        if (isText(name))
            return m_reg.readString(name);
        if (has(name))
            corrected = true; // another type where text belongs
        return fallback;
    }
    double changerTime(const QString& name) {
        if (m_reg.getDataType(name) == qv::RegDataType::Binary) {
            const QByteArray bytes = m_reg.readBinaryData(name);
            if (bytes.size() == 8) {
                const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
                double value;
                std::memcpy(&value, &bits, sizeof value);
                return value;
            }
        }
        if (has(name))
            corrected = true;
        return kChangerTimeUnset;
    }

private:
    qv::Registry& m_reg;
};

QByteArray changerTimeBytes(double value) {
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, '\0');
    qToLittleEndian<quint64>(bits, bytes.data());
    return bytes;
}

void setCombo(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
}

QString workDaysText(const TOptionsFrm* f) {
    QString days;
    for (int d = 0; d < 7; ++d)
        days.append(f->weekDayBox(d)->isChecked() ? QLatin1Char('1') : QLatin1Char('0'));
    return days;
}

int fontSizeOf(const QComboBox* combo) {
    bool ok = false;
    const int size = combo->currentText().trimmed().toInt(&ok);
    return ok ? size : 10;
}

TFont makeFont(const QString& name, int size, bool bold, bool italic, bool underline, TColor color) {
    TFont font;
    if (!name.isEmpty())
        font.setFamily(name);
    if (size > 0)
        font.setPointSize(size);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.Color = color;
    return font;
}

// A caption or record font into its name box, size box, colour box and style boxes.
void loadFontControls(const QString& text, QComboBox* name, QComboBox* size, TColorComboBox* color, QCheckBox* bold,
                      QCheckBox* italic, QCheckBox* underline) {
    TFont font;
    StringToFont(text, font, true);
    name->setEditText(font.family());
    size->setEditText(QString::number(font.pointSize()));
    color->setColorValue(font.Color);
    bold->setChecked(font.bold());
    italic->setChecked(font.italic());
    underline->setChecked(font.underline());
}

// Step 10 of the load, done safely: the picture that was shown last becomes the background
// only when its copy really exists.
bool adoptLastWallpaper(TOptionsFrm* f) {
    const QString source = qv::programPath(QStringLiteral("Quorvel.bmp"));
    const QString target = qv::programPath(QStringLiteral("Calendar.bmp"));
    const QString temp = target + QStringLiteral(".new");
    QFile::remove(temp);
    if (!QFileInfo::exists(source) || !QFile::copy(source, temp))
        return false;
    QFile::remove(target);
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return false;
    }
    f->cxRadioButton2->setChecked(true);
    f->cxButtonEdit1->setText(target);
    return true;
}

} // namespace

TFont::TFont() = default;

TFont DefaultDialogFont() {
    TFont font;
    font.setFamily(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.Color = kWindowTextColor;
    font.Charset = 1;
    return font;
}

QString FontToString(const TFont& Font) {
    QString style;
    style += Font.bold() ? QLatin1Char('B') : QLatin1Char('0');
    style += Font.italic() ? QLatin1Char('I') : QLatin1Char('0');
    style += Font.underline() ? QLatin1Char('U') : QLatin1Char('0');
    style += Font.strikeOut() ? QLatin1Char('S') : QLatin1Char('0');
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(Font.family())
        .arg(Font.pointSize())
        .arg(style)
        .arg(Font.Color)
        .arg(Font.Charset & 0xFF);
}

void StringToFont(const QString& Text, TFont& Font, bool UseColour) {
    if (Text.isEmpty())
        return;
    QString rest = Text;
    // A field counts only when a comma follows it.
    bool lastHadComma = false;
    const auto take = [&rest, &lastHadComma]() {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        lastHadComma = comma >= 0;
        if (!lastHadComma)
            return QString();
        const QString field = rest.left(comma);
        rest = rest.mid(comma + 1);
        return field;
    };
    const QString name = take();
    if (!name.isEmpty())
        Font.setFamily(name);
    bool ok = false;
    int size = take().toInt(&ok);
    if (!ok || size <= 0)
        size = ok && size <= 0 ? 1 : 8;
    Font.setPointSize(size);
    const QString style = take();
    Font.setBold(style.contains(QLatin1Char('B')));
    Font.setItalic(style.contains(QLatin1Char('I')));
    Font.setUnderline(style.contains(QLatin1Char('U')));
    Font.setStrikeOut(style.contains(QLatin1Char('S')));
    const QString colour = take();
    const bool charsetFollows = lastHadComma;
    const int colourValue = colour.toInt(&ok);
    Font.Color = UseColour && ok ? colourValue : kWindowTextColor;
    if (charsetFollows && !rest.isEmpty()) {
        const int charset = rest.toInt(&ok);
        if (ok && charset >= 0)
            Font.Charset = charset & 0xFF;
    }
}

void WriteProgramInfo() {
    qv::Registry reg;
    if (!reg.openKey(kProductKey, true))
        return;
    reg.writeString(QStringLiteral("Program"), QStringLiteral("Quorvel"));
    reg.writeString(QStringLiteral("Version"), QStringLiteral("2.2"));
    reg.writeString(QStringLiteral("File"), QCoreApplication::applicationFilePath());
}

bool InitDefaultOptions() {
    TOptionsFrm* f = OptionsFrm;
    {
        qv::Registry reg;
        if (reg.keyExists(kMainFormKey))
            return false;
    }
    if (!f)
        return true;
    // Every control to its first-run value; what the tables call the design values included, so
    // the defaults do not hang on how the dialog was laid out.
    f->cxCheckBox2->setChecked(true);
    f->cxCheckBox3->setChecked(true);
    f->cxCheckBox4->setChecked(true);
    f->cxCheckBox29->setChecked(false);
    f->cxCheckBox6->setChecked(true);
    f->cxTextEdit1->clear();
    f->cxCheckBox31->setChecked(true);
    f->cxCheckBox32->setChecked(false);
    f->cxTextEdit2->clear();
    f->cxSpinEdit13->setValue(0);
    f->FLastUpdateCheck = 0;
    f->FNotRemindVersion = 0;
    f->cxCheckBox15->setChecked(false);
    f->cxColorComboBox7->setColorValue(clNone);
    f->cxColorComboBox7->setColorStyle(false);
    f->cxCheckBox17->setChecked(false);
    f->cxButtonEdit7->setText({});
    f->cxCheckBox18->setChecked(false);
    f->cxComboBox8->setCurrentIndex(0);
    for (QSpinBox* pad : {f->cxSpinEdit9, f->cxSpinEdit10, f->cxSpinEdit11, f->cxSpinEdit12})
        pad->setValue(5);
    for (int d = 0; d < 7; ++d)
        f->weekDayBox(d)->setChecked(d >= 1 && d <= 5);
    f->cxCheckBox27->setChecked(true);
    f->cxCheckBox28->setChecked(true);
    f->cxComboBox5->setCurrentIndex(0);
    f->cxComboBox7->setCurrentIndex(0);
    f->cxCheckBox33->setChecked(true);

    f->cxRadioButton2->setChecked(true);
    f->cxButtonEdit1->setText({});
    f->cxButtonEdit2->setText({});
    f->cxPopupEdit1->clear();
    f->cxColorComboBox6->setColorValue(16777215);
    f->cxComboBox3->setCurrentIndex(0);
    f->cxCheckBox5->setChecked(false);
    f->cxComboBox2->setCurrentIndex(1);
    f->cxSpinEdit1->setValue(5);
    f->FChangerTime = kChangerTimeUnset;
    f->cxRadioButton4->setChecked(true);
    f->CalendarAreaPB->setGeometry(110, 21, 169, 193);
    f->cxRadioButton7->setChecked(true);
    f->cxComboBox9->setCurrentIndex(0);
    const QString yellow = qv::programPath(QStringLiteral("SkinImages/Yellow.bmp"));
    f->cxButtonEdit3->setText(QFileInfo::exists(yellow) ? yellow : QString());
    f->cxColorComboBox1->setColorValue(10066329);
    f->cxCheckBox30->setChecked(true);
    f->cxSpinEdit2->setValue(1);
    f->cxSpinEdit3->setValue(1);
    f->cxSpinEdit4->setValue(64);
    f->cxSpinEdit5->setValue(50);
    f->cxCheckBox16->setChecked(true);
    f->cxColorComboBox2->setColorValue(0);
    f->cxSpinEdit6->setValue(8);
    f->cxSpinEdit7->setValue(8);
    f->cxSpinEdit8->setValue(80);
    f->cxFontNameComboBox1->setEditText(QStringLiteral("Arial"));
    f->cxComboBox4->setEditText(QStringLiteral("10"));
    f->cxColorComboBox3->setColorValue(64250);
    f->cxColorComboBox4->setColorValue(26367);
    f->cxCheckBox7->setChecked(true);
    f->cxCheckBox8->setChecked(true);
    f->cxCheckBox9->setChecked(false);
    f->cxCheckBox10->setChecked(false);
    f->cxFontNameComboBox2->setEditText(QStringLiteral("Arial"));
    f->cxComboBox6->setEditText(QStringLiteral("10"));
    f->cxColorComboBox5->setColorValue(16777215);
    f->cxCheckBox11->setChecked(true);
    f->cxCheckBox12->setChecked(false);
    f->cxCheckBox13->setChecked(false);
    f->cxCheckBox14->setChecked(false);
    f->FShowTips = true;
    SaveAllOptions();
    return true;
}

void LoadAllOptions() {
    TOptionsFrm* f = OptionsFrm;
    if (!f)
        return;
    bool save = false;
    qv::Registry reg;
    OptionReader r(reg);

    if (reg.openKey(kOptionsKey, true)) {
        f->cxCheckBox2->setChecked(r.boolean(QStringLiteral("Splash"), true, true));
        f->cxCheckBox3->setChecked(r.boolean(QStringLiteral("Open"), true, true));
        f->cxCheckBox4->setChecked(r.boolean(QStringLiteral("MinimizeToTray"), true, true));
        f->cxCheckBox29->setChecked(r.boolean(QStringLiteral("MinimizeToTray2"), false, false));
        f->cxCheckBox6->setChecked(r.boolean(QStringLiteral("DeleteConfirmation"), true, true));
        f->cxTextEdit1->setText(r.text(QStringLiteral("Hotkey")));
        f->FShowTips = r.boolean(QStringLiteral("ShowTips"), true, false);
        f->cxCheckBox31->setChecked(r.boolean(QStringLiteral("AutoCheckUpdates"), true, false));
        f->cxCheckBox32->setChecked(r.boolean(QStringLiteral("UseProxy"), false, false));
        f->cxTextEdit2->setText(r.text(QStringLiteral("ProxyAddress")));
        f->cxSpinEdit13->setValue(r.integer(QStringLiteral("ProxyPort"), 0, false));
        f->FLastUpdateCheck = r.integer(QStringLiteral("UpdateChecked"), 0, false);
        f->FNotRemindVersion = r.integer(QStringLiteral("NotRemindVersion"), 0, false);
        StringToFont(r.text(QStringLiteral("TextEditorFont")), f->FTextEditorFont, true);
        f->cxCheckBox15->setChecked(r.boolean(QStringLiteral("AddBackground"), false, true));
        const TColor noteColor = r.integer(QStringLiteral("BackgroundColor"), clNone, true);
        f->cxCheckBox17->setChecked(r.boolean(QStringLiteral("AddBackgroundColor"), false, true));
        f->cxButtonEdit7->setText(r.text(QStringLiteral("BackgroundPicture")));
        f->cxCheckBox18->setChecked(r.boolean(QStringLiteral("AddBackgroundPicture"), false, true));
        setCombo(f->cxComboBox8, r.integer(QStringLiteral("PicturePosition"), 0, true));
        f->cxSpinEdit9->setValue(r.integer(QStringLiteral("PTop"), 5, true));
        f->cxSpinEdit10->setValue(r.integer(QStringLiteral("PBottom"), 5, true));
        f->cxSpinEdit11->setValue(r.integer(QStringLiteral("PLeft"), 5, true));
        f->cxSpinEdit12->setValue(r.integer(QStringLiteral("PRight"), 5, true));
        StringToFont(r.text(QStringLiteral("CalendarFont")), f->FCalendarFont, false);
        StringToFont(r.text(QStringLiteral("RecordsListFont")), f->FRecordsListFont, false);
        ShowFontInEdit(f->cxButtonEdit6, f->FTextEditorFont);
        ShowFontInEdit(f->cxButtonEdit8, f->FCalendarFont);
        ShowFontInEdit(f->cxButtonEdit11, f->FRecordsListFont);
        const QString workDays = r.text(QStringLiteral("WorkDays"));
        for (int d = 0; d < 7; ++d)
            f->weekDayBox(d)->setChecked(d < workDays.size() && workDays.at(d) == QLatin1Char('1'));
        f->cxColorComboBox7->setColorValue(noteColor);
        f->cxColorComboBox7->setColorStyle(noteColor != clNone);
        f->cxCheckBox27->setChecked(r.boolean(QStringLiteral("Column1"), true, true));
        f->cxCheckBox28->setChecked(r.boolean(QStringLiteral("Column2"), true, true));
        setCombo(f->cxComboBox5, r.integer(QStringLiteral("Column1Mode"), 0, true));
        setCombo(f->cxComboBox7, r.integer(QStringLiteral("Column2Mode"), 0, true));
        f->cxCheckBox33->setChecked(r.boolean(QStringLiteral("Column3"), true, true));
    }

    if (reg.openKey(kCalendarKey, true)) {
        const int mode = r.integer(QStringLiteral("BackgroundMode"), 1, true);
        if (mode == 1)
            f->cxRadioButton2->setChecked(true);
        else if (mode == 2)
            f->cxRadioButton3->setChecked(true);
        else
            f->cxRadioButton1->setChecked(true);
        f->cxButtonEdit1->setText(r.text(QStringLiteral("BackgroundPicturePath")));
        f->cxButtonEdit2->setText(r.text(QStringLiteral("BackgroundFolderPath")));
        DesktopServices& desktop = qv::app::desktop();
        if (!f->cxButtonEdit2->text().isEmpty())
            desktop.LoadPicturesFolder(f->cxButtonEdit2->text());
        const QString storedName = r.text(QStringLiteral("FolderPictureName"));
        if (!storedName.isEmpty()) {
            const int index = desktop.IndexOfFolderPicture(storedName);
            if (index >= 0) {
                f->cxPopupEdit1->setCurrentIndex(index);
                f->FFolderPictureIndex = index;
            }
        }
        if (f->cxRadioButton3->isChecked() && f->cxPopupEdit1->currentText() != storedName) {
            // The stored picture left the folder: keep showing what was on the desktop. When that
            // cannot be copied, stay in folder mode with the listing's choice rather than point
            // at a file that is not there.
            adoptLastWallpaper(f);
            save = true;
        }
        f->cxColorComboBox6->setColorValue(r.integer(QStringLiteral("BackgroundColor"), 16777215, true));
        setCombo(f->cxComboBox3, r.integer(QStringLiteral("BackgroundPicturePosition"), 0, true));
        if (r.has(QStringLiteral("EnableRotation"))) {
            const bool rotation = r.boolean(QStringLiteral("EnableRotation"), false, true);
            f->cxCheckBox5->setChecked(rotation && f->cxRadioButton3->isChecked());
            // The unit first: it sets the interval's range.
            const int value = r.integer(QStringLiteral("RotationValue"), 5, true);
            setCombo(f->cxComboBox2, r.integer(QStringLiteral("RotationValueType"), 1, true));
            f->cxSpinEdit1->setValue(value);
            f->FChangerTime = f->cxCheckBox5->isChecked() && r.has(QStringLiteral("ChangerTime"))
                                  ? r.changerTime(QStringLiteral("ChangerTime"))
                                  : kChangerTimeUnset;
        } else {
            f->cxCheckBox5->setChecked(false);
            f->FChangerTime = kChangerTimeUnset;
        }
        if (!r.has(QStringLiteral("ShowOnPrimaryMonitor")) ||
            r.boolean(QStringLiteral("ShowOnPrimaryMonitor"), true, false)) {
            f->cxRadioButton4->setChecked(true);
        } else if (qv::app::currentMonitors().size() == 2) {
            f->cxRadioButton5->setChecked(true);
        } else {
            f->cxRadioButton4->setChecked(true);
            save = true;
        }
        const int left = r.integer(QStringLiteral("CalendarLeft"), 110, true);
        const int top = r.integer(QStringLiteral("CalendarTop"), 21, true);
        const int width = r.integer(QStringLiteral("CalendarWidth"), 169, true);
        const int height = r.integer(QStringLiteral("CalendarHeight"), 193, true);
        f->CalendarAreaPB->setGeometry(left, top, qMax(40, width), qMax(40, height));
        const int cellMode = r.integer(QStringLiteral("CellMode"), 0, true);
        if (cellMode == 0)
            f->cxRadioButton7->setChecked(true);
        else if (cellMode == 1)
            f->cxRadioButton8->setChecked(true);
        else
            f->cxRadioButton9->setChecked(true);
        setCombo(f->cxComboBox9, r.integer(QStringLiteral("CellSkin"), 0, true));
        f->cxButtonEdit3->setText(r.text(QStringLiteral("CellPicturePath")));
        f->cxColorComboBox1->setColorValue(r.integer(QStringLiteral("CellColor"), 10066329, true));
        f->cxCheckBox30->setChecked(r.boolean(QStringLiteral("ShowWeekNumbers"), true, false));
        f->cxSpinEdit2->setValue(r.integer(QStringLiteral("CellSpacing"), 1, true));
        f->cxSpinEdit3->setValue(r.integer(QStringLiteral("CellBorder"), 1, true));
        f->cxSpinEdit4->setValue(r.integer(QStringLiteral("CellTransparency"), 64, true));
        f->cxSpinEdit5->setValue(r.integer(QStringLiteral("CellBorderTransparency"), 50, true));
        f->cxCheckBox16->setChecked(r.boolean(QStringLiteral("DrawShadows"), true, true));
        f->cxColorComboBox2->setColorValue(r.integer(QStringLiteral("ShadowColor"), 0, true));
        f->cxSpinEdit6->setValue(r.integer(QStringLiteral("ShadowHorOffset"), 8, true));
        f->cxSpinEdit7->setValue(r.integer(QStringLiteral("ShadowVertOffset"), 8, true));
        f->cxSpinEdit8->setValue(r.integer(QStringLiteral("ShadowTransparency"), 80, true));
        loadFontControls(r.text(QStringLiteral("CaptionFont")), f->cxFontNameComboBox1, f->cxComboBox4,
                         f->cxColorComboBox3, f->cxCheckBox8, f->cxCheckBox9, f->cxCheckBox10);
        f->cxColorComboBox4->setColorValue(r.integer(QStringLiteral("CaptionHolidayColor"), 26367, true));
        f->cxCheckBox7->setChecked(r.boolean(QStringLiteral("CaptionShadowed"), true, true));
        loadFontControls(r.text(QStringLiteral("RecordFont")), f->cxFontNameComboBox2, f->cxComboBox6,
                         f->cxColorComboBox5, f->cxCheckBox12, f->cxCheckBox13, f->cxCheckBox14);
        f->cxCheckBox11->setChecked(r.boolean(QStringLiteral("RecordShadowed"), true, true));
    }

    CollectOptionValues();
    if (save || r.corrected)
        SaveAllOptions();
}

void CollectOptionValues() {
    TOptionsFrm* f = OptionsFrm;
    if (!f)
        return;
    f->FWorkDays = workDaysText(f);
    f->FBackgroundMode = f->cxRadioButton2->isChecked() ? 1 : f->cxRadioButton3->isChecked() ? 2 : 0;
    f->FBackgroundPicturePath = f->cxButtonEdit1->text();
    f->FBackgroundFolderPath = f->cxButtonEdit2->text();
    f->FFolderPictureName = f->cxPopupEdit1->currentText();
    f->FDesktopBackgroundColor = f->cxColorComboBox6->colorValue();
    f->FBackgroundPicturePosition = f->cxComboBox3->currentIndex();
    f->FEnableRotation = f->cxCheckBox5->isChecked();
    f->FRotationValue = f->cxSpinEdit1->value();
    f->FRotationValueType = f->cxComboBox2->currentIndex();
    f->FShowOnPrimaryMonitor = f->cxRadioButton4->isChecked();
    const QRect box = f->CalendarAreaPB->geometry();
    f->FCalendarLeft = box.left();
    f->FCalendarTop = box.top();
    f->FCalendarWidth = box.width();
    f->FCalendarHeight = box.height();
    f->FCellMode = f->cxRadioButton7->isChecked() ? 0 : f->cxRadioButton8->isChecked() ? 1 : 2;
    f->FCellSkin = f->cxComboBox9->currentIndex();
    f->FCellPicturePath = f->cxButtonEdit3->text();
    f->FCellColor = f->cxColorComboBox1->colorValue();
    f->FWeekNumbersVisible = f->cxCheckBox30->isChecked();
    f->FCellSpacing = f->cxSpinEdit2->value();
    f->FCellBorder = f->cxSpinEdit3->value();
    f->FCellTransparency = f->cxSpinEdit4->value();
    f->FCellBorderTransparency = f->cxSpinEdit5->value();
    f->FDrawShadows = f->cxCheckBox16->isChecked();
    f->FCellShadowColor = f->cxColorComboBox2->colorValue();
    f->FShadowHorOffset = f->cxSpinEdit6->value();
    f->FShadowVertOffset = f->cxSpinEdit7->value();
    f->FShadowTransparency = f->cxSpinEdit8->value();
    f->FCaptionFontName = f->cxFontNameComboBox1->currentText();
    f->FCaptionFontSize = fontSizeOf(f->cxComboBox4);
    f->FCaptionColor = f->cxColorComboBox3->colorValue();
    f->FCaptionHolidayColor = f->cxColorComboBox4->colorValue();
    f->FCaptionShadowed = f->cxCheckBox7->isChecked();
    f->FCaptionBold = f->cxCheckBox8->isChecked();
    f->FCaptionItalic = f->cxCheckBox9->isChecked();
    f->FCaptionUnderline = f->cxCheckBox10->isChecked();
    f->FRecordFontName = f->cxFontNameComboBox2->currentText();
    f->FRecordFontSize = fontSizeOf(f->cxComboBox6);
    f->FRecordColor = f->cxColorComboBox5->colorValue();
    f->FRecordShadowed = f->cxCheckBox11->isChecked();
    f->FRecordBold = f->cxCheckBox12->isChecked();
    f->FRecordItalic = f->cxCheckBox13->isChecked();
    f->FRecordUnderline = f->cxCheckBox14->isChecked();
}

void SaveAllOptions() {
    qv::RegistryBatch batch; // one write of the file for the whole save
    TOptionsFrm* f = OptionsFrm;
    if (!f)
        return;
    CollectOptionValues();
    const QString captionFont = FontToString(makeFont(f->FCaptionFontName, f->FCaptionFontSize, f->FCaptionBold,
                                                      f->FCaptionItalic, f->FCaptionUnderline, f->FCaptionColor));
    const QString recordFont = FontToString(makeFont(f->FRecordFontName, f->FRecordFontSize, f->FRecordBold,
                                                     f->FRecordItalic, f->FRecordUnderline, f->FRecordColor));

    qv::Registry reg;
    if (reg.openKey(kOptionsKey, true)) {
        reg.writeBool(QStringLiteral("Splash"), f->cxCheckBox2->isChecked());
        reg.writeBool(QStringLiteral("Open"), f->cxCheckBox3->isChecked());
        reg.writeBool(QStringLiteral("MinimizeToTray"), f->cxCheckBox4->isChecked());
        reg.writeBool(QStringLiteral("MinimizeToTray2"), f->cxCheckBox29->isChecked());
        reg.writeBool(QStringLiteral("DeleteConfirmation"), f->cxCheckBox6->isChecked());
        reg.writeString(QStringLiteral("Hotkey"), f->cxTextEdit1->text());
        reg.writeBool(QStringLiteral("ShowTips"), f->FShowTips);
        reg.writeBool(QStringLiteral("AutoCheckUpdates"), f->cxCheckBox31->isChecked());
        reg.writeBool(QStringLiteral("UseProxy"), f->cxCheckBox32->isChecked());
        reg.writeString(QStringLiteral("ProxyAddress"), f->cxTextEdit2->text());
        reg.writeInteger(QStringLiteral("ProxyPort"), f->cxSpinEdit13->value());
        reg.writeInteger(QStringLiteral("UpdateChecked"), static_cast<int>(f->FLastUpdateCheck));
        reg.writeInteger(QStringLiteral("NotRemindVersion"), f->FNotRemindVersion);
        reg.writeString(QStringLiteral("TextEditorFont"), FontToString(f->FTextEditorFont));
        reg.writeBool(QStringLiteral("AddBackground"), f->cxCheckBox15->isChecked());
        reg.writeInteger(QStringLiteral("BackgroundColor"), f->cxColorComboBox7->colorValue());
        reg.writeBool(QStringLiteral("AddBackgroundColor"), f->cxCheckBox17->isChecked());
        reg.writeString(QStringLiteral("BackgroundPicture"), f->cxButtonEdit7->text());
        reg.writeBool(QStringLiteral("AddBackgroundPicture"), f->cxCheckBox18->isChecked());
        reg.writeInteger(QStringLiteral("PicturePosition"), f->cxComboBox8->currentIndex());
        reg.writeInteger(QStringLiteral("PTop"), f->cxSpinEdit9->value());
        reg.writeInteger(QStringLiteral("PBottom"), f->cxSpinEdit10->value());
        reg.writeInteger(QStringLiteral("PLeft"), f->cxSpinEdit11->value());
        reg.writeInteger(QStringLiteral("PRight"), f->cxSpinEdit12->value());
        reg.writeString(QStringLiteral("CalendarFont"), FontToString(f->FCalendarFont));
        reg.writeString(QStringLiteral("RecordsListFont"), FontToString(f->FRecordsListFont));
        reg.writeString(QStringLiteral("WorkDays"), f->FWorkDays);
        reg.writeBool(QStringLiteral("Column1"), f->cxCheckBox27->isChecked());
        reg.writeBool(QStringLiteral("Column2"), f->cxCheckBox28->isChecked());
        reg.writeInteger(QStringLiteral("Column1Mode"), f->cxComboBox5->currentIndex());
        reg.writeInteger(QStringLiteral("Column2Mode"), f->cxComboBox7->currentIndex());
        reg.writeBool(QStringLiteral("Column3"), f->cxCheckBox33->isChecked());
    }
    if (reg.openKey(kCalendarKey, true)) {
        reg.writeInteger(QStringLiteral("BackgroundMode"), f->FBackgroundMode);
        reg.writeString(QStringLiteral("BackgroundPicturePath"), f->FBackgroundPicturePath);
        reg.writeString(QStringLiteral("BackgroundFolderPath"), f->FBackgroundFolderPath);
        reg.writeString(QStringLiteral("FolderPictureName"), f->FFolderPictureName);
        reg.writeInteger(QStringLiteral("BackgroundColor"), f->FDesktopBackgroundColor);
        reg.writeInteger(QStringLiteral("BackgroundPicturePosition"), f->FBackgroundPicturePosition);
        reg.writeBool(QStringLiteral("EnableRotation"), f->FEnableRotation);
        reg.writeInteger(QStringLiteral("RotationValue"), f->FRotationValue);
        reg.writeInteger(QStringLiteral("RotationValueType"), f->FRotationValueType);
        reg.writeBinaryData(QStringLiteral("ChangerTime"), changerTimeBytes(f->FChangerTime));
        reg.writeBool(QStringLiteral("ShowOnPrimaryMonitor"), f->FShowOnPrimaryMonitor);
        reg.writeInteger(QStringLiteral("CalendarLeft"), f->FCalendarLeft);
        reg.writeInteger(QStringLiteral("CalendarTop"), f->FCalendarTop);
        reg.writeInteger(QStringLiteral("CalendarWidth"), f->FCalendarWidth);
        reg.writeInteger(QStringLiteral("CalendarHeight"), f->FCalendarHeight);
        reg.writeInteger(QStringLiteral("CellMode"), f->FCellMode);
        reg.writeInteger(QStringLiteral("CellSkin"), f->FCellSkin);
        reg.writeString(QStringLiteral("CellPicturePath"), f->FCellPicturePath);
        reg.writeInteger(QStringLiteral("CellColor"), f->FCellColor);
        reg.writeBool(QStringLiteral("ShowWeekNumbers"), f->FWeekNumbersVisible);
        reg.writeInteger(QStringLiteral("CellSpacing"), f->FCellSpacing);
        reg.writeInteger(QStringLiteral("CellBorder"), f->FCellBorder);
        reg.writeInteger(QStringLiteral("CellTransparency"), f->FCellTransparency);
        reg.writeInteger(QStringLiteral("CellBorderTransparency"), f->FCellBorderTransparency);
        reg.writeBool(QStringLiteral("DrawShadows"), f->FDrawShadows);
        reg.writeInteger(QStringLiteral("ShadowColor"), f->FCellShadowColor);
        reg.writeInteger(QStringLiteral("ShadowHorOffset"), f->FShadowHorOffset);
        reg.writeInteger(QStringLiteral("ShadowVertOffset"), f->FShadowVertOffset);
        reg.writeInteger(QStringLiteral("ShadowTransparency"), f->FShadowTransparency);
        reg.writeString(QStringLiteral("CaptionFont"), captionFont);
        reg.writeInteger(QStringLiteral("CaptionHolidayColor"), f->FCaptionHolidayColor);
        reg.writeBool(QStringLiteral("CaptionShadowed"), f->FCaptionShadowed);
        reg.writeString(QStringLiteral("RecordFont"), recordFont);
        reg.writeBool(QStringLiteral("RecordShadowed"), f->FRecordShadowed);
    }
}

void SaveBackgroundSettings() {
    qv::RegistryBatch batch; // one write of the file for the whole save
    TOptionsFrm* f = OptionsFrm;
    if (!f)
        return;
    f->FBackgroundMode = f->cxRadioButton2->isChecked() ? 1 : f->cxRadioButton3->isChecked() ? 2 : 0;
    f->FBackgroundPicturePath = f->cxButtonEdit1->text();
    f->FBackgroundFolderPath = f->cxButtonEdit2->text();
    f->FFolderPictureName = f->cxPopupEdit1->currentText();
    f->FDesktopBackgroundColor = f->cxColorComboBox6->colorValue();
    f->FBackgroundPicturePosition = f->cxComboBox3->currentIndex();
    f->FEnableRotation = f->cxCheckBox5->isChecked();
    f->FRotationValue = f->cxSpinEdit1->value();
    f->FRotationValueType = f->cxComboBox2->currentIndex();
    qv::Registry reg;
    if (!reg.openKey(kCalendarKey, true))
        return;
    reg.writeInteger(QStringLiteral("BackgroundMode"), f->FBackgroundMode);
    reg.writeString(QStringLiteral("BackgroundPicturePath"), f->FBackgroundPicturePath);
    reg.writeString(QStringLiteral("BackgroundFolderPath"), f->FBackgroundFolderPath);
    reg.writeString(QStringLiteral("FolderPictureName"), f->FFolderPictureName);
    reg.writeInteger(QStringLiteral("BackgroundColor"), f->FDesktopBackgroundColor);
    reg.writeInteger(QStringLiteral("BackgroundPicturePosition"), f->FBackgroundPicturePosition);
    reg.writeBool(QStringLiteral("EnableRotation"), f->FEnableRotation);
    reg.writeInteger(QStringLiteral("RotationValue"), f->FRotationValue);
    reg.writeInteger(QStringLiteral("RotationValueType"), f->FRotationValueType);
    reg.writeBinaryData(QStringLiteral("ChangerTime"), changerTimeBytes(f->FChangerTime));
    reg.writeBool(QStringLiteral("ShowOnPrimaryMonitor"), f->FShowOnPrimaryMonitor);
}

void SaveCalendarBounds() {
    qv::RegistryBatch batch; // one write of the file for the whole save
    TOptionsFrm* f = OptionsFrm;
    if (!f)
        return;
    const QRect box = f->CalendarAreaPB->geometry();
    f->FCalendarLeft = box.left();
    f->FCalendarTop = box.top();
    f->FCalendarWidth = box.width();
    f->FCalendarHeight = box.height();
    qv::Registry reg;
    if (!reg.openKey(kCalendarKey, true))
        return;
    reg.writeInteger(QStringLiteral("CalendarLeft"), f->FCalendarLeft);
    reg.writeInteger(QStringLiteral("CalendarTop"), f->FCalendarTop);
    reg.writeInteger(QStringLiteral("CalendarWidth"), f->FCalendarWidth);
    reg.writeInteger(QStringLiteral("CalendarHeight"), f->FCalendarHeight);
}

void SaveUpdateCheckDate() {
    qv::Registry reg;
    if (OptionsFrm && reg.openKey(kOptionsKey, true))
        reg.writeInteger(QStringLiteral("UpdateChecked"), static_cast<int>(OptionsFrm->FLastUpdateCheck));
}

void SaveNotRemindVersion() {
    qv::Registry reg;
    if (OptionsFrm && reg.openKey(kOptionsKey, true))
        reg.writeInteger(QStringLiteral("NotRemindVersion"), OptionsFrm->FNotRemindVersion);
}

void SaveDeleteConfirmation() {
    qv::Registry reg;
    if (OptionsFrm && reg.openKey(kOptionsKey, true))
        reg.writeBool(QStringLiteral("DeleteConfirmation"), OptionsFrm->cxCheckBox6->isChecked());
}

TTipSettings LoadTipSettings() {
    TTipSettings s;
    qv::Registry reg;
    if (reg.openKeyReadOnly(kOptionsKey)) {
        OptionReader r(reg);
        s.ShowTips = r.boolean(QStringLiteral("ShowTips"), true, false);
        s.TipNumber = r.integer(QStringLiteral("TipNumber"), 0, false);
    }
    return s;
}

void SaveTipSettings(bool ShowTips, int TipNumber) {
    qv::Registry reg;
    if (reg.openKey(kOptionsKey, true)) {
        reg.writeBool(QStringLiteral("ShowTips"), ShowTips);
        reg.writeInteger(QStringLiteral("TipNumber"), TipNumber);
    }
    if (OptionsFrm)
        OptionsFrm->FShowTips = ShowTips;
}

bool LoadToolbarLayout() {
    int version = 0;
    {
        qv::Registry reg;
        if (reg.keyExists(kMainFormKey) && reg.openKeyReadOnly(kMainFormKey) &&
            reg.getDataType(QStringLiteral("ToolbarsVersion")) == qv::RegDataType::Integer)
            version = reg.readInteger(QStringLiteral("ToolbarsVersion"));
    }
    const bool current = version == kToolbarsVersion;
    if (!current)
        WriteToolbarsVersion();
    MainWindowServices& main = qv::app::mainWindow();
    // A layout stored under another version is ignored now and replaced at the next save.
    if (current)
        main.LoadBarLayout(kToolbarsPath);
    main.RepairRibbon();
    return current;
}

void WriteToolbarsVersion() {
    qv::Registry reg;
    if (reg.openKey(kMainFormKey, true))
        reg.writeInteger(QStringLiteral("ToolbarsVersion"), kToolbarsVersion);
}

void SaveToolbarLayout() {
    qv::RegistryBatch batch; // one write of the file for the whole save
    qv::app::mainWindow().SaveBarLayout(kToolbarsPath);
}
