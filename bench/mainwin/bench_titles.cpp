// What an entry title of 20,000 and of 1,000,000 characters costs beside one of 20, in Latin, Cyrillic,
// Arabic, Hebrew, Latin mixed with Arabic and lines of one word: painted in the main window's entries
// grid, in the day list, on the wallpaper calendar and in the Find window's results, and as the grid's
// tooltip. Goal: the long title costs at most twice the short one in each, since only what its box
// shows is measured; so does a letter under 100,000 marks. The shortening of titles no box can show
// (that letter, line breaks) costs no more than Qt's own elision of them, the floor.
#include "app/PaintHelpers.h"
#include "desktop/CalendarDrawing.h"
#include "desktop/CalendarEntries.h"
#include "editor/FindFrm.h"
#include "mainwin/EntriesListFrm.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GridPainting.h"
#include "mainwin/GridView.h"

#include <QApplication>
#include <QHash>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include "../RatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

QString repeatedTo(const QString& sentence, int length) {
    return sentence.repeated(length / int(sentence.size()) + 1).left(length);
}

const struct Script {
    const char* name;
    QString sentence;
} kScripts[] = {
    {"Latin", QStringLiteral("Quarterly planning with the whole team, room 4. ")},
    {"Cyrillic", QStringLiteral("Квартальное планирование с командой, зал 4. ")},
    {"Arabic", QStringLiteral("اجتماع التخطيط الفصلي مع الفريق كله، القاعة ٤. ")},
    {"Hebrew", QStringLiteral("פגישת תכנון רבעונית עם כל הצוות, חדר 4. ")},
    {"mixed", QStringLiteral("Budget review مراجعة الميزانية with the team, room 4. ")},
    {"line breaks", QStringLiteral("Dentist\n")},
};

// A letter under 100,000 marks: one cluster as long as a long title.
QString markPile() {
    return QStringLiteral("a") + QString(100000, QChar(0x0301));
}

// Whether text was drawn in the rectangle of the image.
bool darkIn(const QImage& image, const QRect& rect) {
    const QRect r = rect.intersected(image.rect());
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

// One row of an entries grid whose title changes; paint() repaints the row, as the grid does when the
// row changes or is selected, into an image of the viewport.
class GridRow {
public:
    explicit GridRow(TGridView* grid) : m_grid(grid) {
        TEntriesModel* m = grid->model();
        m->insertRow(0);
        const QDateTime start(QDate::currentDate().addDays(1), QTime(9, 0));
        m->setData(m->index(0, TEntriesModel::Icon), 0);
        m->setData(m->index(0, TEntriesModel::Begin), start);
        m->setData(m->index(0, TEntriesModel::End), start.addSecs(3600));
        m->setData(m->index(0, TEntriesModel::Completion), 0);
        m->setData(m->index(0, TEntriesModel::Info), QStringLiteral("N"));
    }
    void setTitle(const QString& title) {
        m_grid->model()->setData(m_grid->model()->index(0, TEntriesModel::Title), title);
        m_cell = m_grid->visualRect(m_grid->model()->index(0, TEntriesModel::Title));
        m_row = QRect(0, m_grid->rowViewportPosition(0), m_grid->viewport()->width(), m_grid->rowHeight(0));
        m_image = QImage(m_grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    void paint() { m_grid->viewport()->render(&m_image, QPoint(), QRegion(m_row)); }
    bool painted() const { return darkIn(m_image, m_cell); }

private:
    TGridView* m_grid;
    QRect m_cell, m_row;
    QImage m_image;
};

// The Find window's results, holding one entry of the title; paint() repaints the list.
class FindResult {
public:
    FindResult() : m_list(m_find.findChild<QTreeWidget*>()) {
        m_find.resize(500, 300);
        m_find.show();
    }
    void setTitle(const QString& title) {
        m_list->clear();
        m_find.AddResultItem(0, title, 1);
        m_image = QImage(m_list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    void paint() {
        m_image.fill(Qt::white);
        m_list->viewport()->render(&m_image);
    }
    bool painted() const { return darkIn(m_image, m_list->visualItemRect(m_list->topLevelItem(0))); }

private:
    TFindFrm m_find;
    QTreeWidget* m_list;
    QImage m_image;
};

// The tooltip of a title cell too narrow for even the short title, shown over two rows in turns (the
// second holds the title turned by one character), so that each shows a new text.
class TitleTip {
public:
    TitleTip() {
        m_grid.setItemDelegate(new TGridCellDelegate(&m_grid));
        m_grid.resize(800, 400);
        m_grid.setColumnWidth(TEntriesModel::Title, 60);
        m_grid.show();
        m_rows[0] = std::make_unique<GridRow>(&m_grid);
        m_rows[1] = std::make_unique<GridRow>(&m_grid);
    }
    void setTitle(const QString& title) {
        TEntriesModel* m = m_grid.model();
        m->setData(m->index(0, TEntriesModel::Title), title);
        m->setData(m->index(1, TEntriesModel::Title), turned(title));
    }
    void show() {
        const QRect cell = m_grid.visualRect(m_grid.model()->index(m_turn, TEntriesModel::Title));
        m_turn = 1 - m_turn;
        QHelpEvent tip(QEvent::ToolTip, cell.center(), m_grid.viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(m_grid.viewport(), &tip);
    }
    // The tooltip's text, as shown.
    static QString shown() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                if (auto* label = qobject_cast<QLabel*>(w))
                    return label->text();
        return {};
    }

private:
    // The title turned by one character, made on its first (untimed) run: copying a long title is the
    // benchmark's own work, not the program's.
    const QString& turned(const QString& title) {
        auto known = m_turned.find(title.constData());
        if (known == m_turned.end()) // the entry holds the title, so that no other takes its address
            known = m_turned.insert(title.constData(), {title, title.mid(1) + title.left(1)});
        return known->second;
    }

    TGridView m_grid;
    std::unique_ptr<GridRow> m_rows[2];
    QHash<const QChar*, std::pair<QString, QString>> m_turned;
    int m_turn = 0;
};

// The wallpaper calendar of a month with three entries of the title in each of its 42 days.
class Wallpaper {
public:
    Wallpaper() {
        m_settings.cellMode = 2;
        m_settings.cellColor = qv::rgbColor(40, 60, 90);
        m_settings.cellTransparency = 30;
        m_settings.captionFontName = m_settings.recordFontName = QStringLiteral("DejaVu Sans");
        m_settings.captionColor = m_settings.recordColor = clWhite;
        m_settings.workDays = QStringLiteral("1111100");
        m_settings.dayNames = {QStringLiteral("Mo"), QStringLiteral("Tu"), QStringLiteral("We"), QStringLiteral("Th"),
                               QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("Su")};
        m_settings.previewWidth = 1920;
        m_settings.area = QRect(800, 150, 1000, 800);
        m_input.year = 2025;
        m_input.month = 3;
        m_input.today = QDate(1990, 1, 1);
        m_input.referenceWidth = 1920;
        m_input.entries = &m_entries;
        m_target = QImage(1920, 1080, QImage::Format_RGB32);
    }
    void setTitle(const QString& title) {
        m_entries.entries.clear();
        for (QDate d(2025, 2, 20); d <= QDate(2025, 4, 15); d = d.addDays(1))
            for (int i = 0; i < 3; ++i)
                m_entries.entries.append(
                    {title, QDateTime(d, QTime(9 + i, 0)), QDateTime(d, QTime(10 + i, 0)), false, 0});
    }
    void paint() {
        m_target.fill(Qt::black);
        DrawCalendarImage(m_target, m_settings, m_input);
    }

private:
    CalendarSettings m_settings;
    CalendarDrawInput m_input;
    ListEntrySource m_entries;
    QImage m_target;
};

// The shortening alone, of a title in each script to a grid cell's width.
void BM_FitTitle(benchmark::State& state) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    const Script& script = kScripts[state.range(0)];
    const QString title = repeatedTo(script.sentence, int(state.range(1)));
    state.SetLabel(script.name);
    for (auto _ : state)
        benchmark::DoNotOptimize(FitTextToWidth(title, font, 234));
}
BENCHMARK(BM_FitTitle)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kScripts) - 1, 1), {20, 20000, 1000000}})
    ->Unit(benchmark::kMicrosecond);

struct Place {
    const char* name;
    std::function<void(const QString&)> setTitle;
    std::function<void()> paint;
    int paintsPerRun;
    // Whether the long title's text was drawn (null: not looked at).
    std::function<bool()> painted;
};

} // namespace

int main(int argc, char** argv) {
    benchgoal::offscreenUnlessAsked();
    // The day list reads and keeps its size in the registry: a private one.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchgoal::runBenchmarks();

    TGridView mainGrid;
    mainGrid.setItemDelegate(new TGridCellDelegate(&mainGrid));
    mainGrid.resize(800, 400);
    mainGrid.setColumnWidth(TEntriesModel::Title, 240);
    GridRow mainRow(&mainGrid);
    mainGrid.show();

    TEntriesListFrm* list = TEntriesListFrm::Open();
    list->resize(500, 300);
    list->show();
    QCoreApplication::processEvents();
    GridRow listRow(list->gridView());

    Wallpaper wallpaper;
    FindResult findResult;
    TitleTip tip;
    QCoreApplication::processEvents();

    // A shown tooltip holds a line of the title, never the whole of a long one.
    const auto tipShown = [] {
        const QString shown = TitleTip::shown();
        return !shown.isEmpty() && shown.size() < 1000;
    };
    const std::vector<Place> places = {
        {"grid", [&](const QString& t) { mainRow.setTitle(t); }, [&] { mainRow.paint(); }, 200,
         [&] { return mainRow.painted(); }},
        {"day list", [&](const QString& t) { listRow.setTitle(t); }, [&] { listRow.paint(); }, 200,
         [&] { return listRow.painted(); }},
        {"wallpaper", [&](const QString& t) { wallpaper.setTitle(t); }, [&] { wallpaper.paint(); }, 3, nullptr},
        {"tooltip", [&](const QString& t) { tip.setTitle(t); }, [&] { tip.show(); }, 50, tipShown},
        {"Find result", [&](const QString& t) { findResult.setTitle(t); }, [&] { findResult.paint(); }, 50,
         [&] { return findResult.painted(); }},
    };
    const int lengths[] = {20000, 1000000};

    int status = 0;
    for (const Place& place : places) {
        for (const Script& script : kScripts) {
            const QString shortTitle = repeatedTo(script.sentence, 20);
            std::vector<QString> titles = {shortTitle};
            for (const int length : lengths)
                titles.push_back(repeatedTo(script.sentence, length));
            if (place.painted) {
                place.setTitle(titles.back());
                place.paint();
                if (!place.painted()) {
                    std::printf("%s, %s: the long title was not shown as it should be\n", place.name, script.name);
                    status = 1;
                }
            }
            std::vector<std::function<void()>> runs;
            for (const QString& title : titles)
                runs.push_back([&place, title] {
                    place.setTitle(title);
                    for (int i = 0; i < place.paintsPerRun; ++i)
                        place.paint();
                });
            const std::vector<double> ms = benchgoal::alternatedMedians(runs);
            std::printf("%s, %s: %d paints with a 20-character title %.3f ms, with a 20,000-character one %.3f ms, "
                        "with a 1,000,000-character one %.3f ms\n",
                        place.name, script.name, place.paintsPerRun, ms[0], ms[1], ms[2]);
            for (std::size_t i = 0; i < std::size(lengths); ++i)
                benchgoal::check(std::string(place.name) + ": a " + (i ? "1,000,000" : "20,000") + "-character " +
                                     script.name + " title / a 20-character one",
                                 ms[0] > 0 ? ms[i + 1] / ms[0] : 0.0, 2.0);
        }
    }
    // The letter under marks in each place, beside the short Latin title.
    for (const Place& place : places) {
        const QString shortTitle = repeatedTo(kScripts[0].sentence, 20), pile = markPile();
        if (place.painted) {
            place.setTitle(pile);
            place.paint();
            if (!place.painted()) {
                std::printf("%s: the letter under marks was not shown as it should be\n", place.name);
                status = 1;
            }
        }
        std::vector<std::function<void()>> runs;
        for (const QString& title : {shortTitle, pile})
            runs.push_back([&place, title] {
                place.setTitle(title);
                for (int i = 0; i < place.paintsPerRun; ++i)
                    place.paint();
            });
        const std::vector<double> ms = benchgoal::alternatedMedians(runs);
        std::printf("%s: %d paints with a 20-character title %.3f ms, with a letter under 100,000 marks %.3f ms\n",
                    place.name, place.paintsPerRun, ms[0], ms[1]);
        benchgoal::check(std::string(place.name) + ": a letter under 100,000 marks / a 20-character title",
                         ms[0] > 0 ? ms[1] / ms[0] : 0.0, 2.0);
    }

    // Titles no box shows whole, shortened to a grid cell and to a tooltip's line, against Qt's own
    // elision of the same title to the same width.
    {
        QFont font(QStringLiteral("Tahoma"));
        font.setPointSize(8);
        const QFontMetrics metrics(font);
        const QFontMetrics tipMetrics(QToolTip::font());
        const int tipWidth = 80 * std::max(1, tipMetrics.averageCharWidth());
        const struct {
            const char* name;
            QString title;
        } hard[] = {
            {"a letter under 100,000 marks", markPile()},
            {"words, then a letter under 100,000 marks", QStringLiteral("Meeting at noon ") + markPile()},
            {"1,000,000 characters of lines of one word", repeatedTo(QStringLiteral("Dentist\n"), 1000000)},
            {"100,000 line breaks and a word", QString(100000, QLatin1Char('\n')) + QStringLiteral("Dentist")},
        };
        for (const auto& h : hard) {
            const QString& title = h.title;
            const std::vector<double> ms = benchgoal::alternatedMedians(
                {[&] { benchmark::DoNotOptimize(FitTextToWidth(title, font, 234)); },
                 [&] { benchmark::DoNotOptimize(metrics.elidedText(title, Qt::ElideRight, 234)); },
                 [&] { benchmark::DoNotOptimize(FitToolTipText(title, nullptr)); },
                 [&] { benchmark::DoNotOptimize(tipMetrics.elidedText(title, Qt::ElideRight, tipWidth)); }},
                5);
            std::printf("%s: fitted to a cell %.3f ms (Qt's elision %.3f ms), to a tooltip %.3f ms (Qt's elision "
                        "%.3f ms)\n",
                        h.name, ms[0], ms[1], ms[2], ms[3]);
            benchgoal::check(std::string("cell: ") + h.name + " / Qt's elision", ms[1] > 0 ? ms[0] / ms[1] : 0.0, 1.0);
            benchgoal::check(std::string("tooltip: ") + h.name + " / Qt's elision", ms[3] > 0 ? ms[2] / ms[3] : 0.0,
                             1.0);
        }
    }
    list->close();
    benchmark::Shutdown();
    return status != 0 ? status : benchgoal::exitStatus();
}
