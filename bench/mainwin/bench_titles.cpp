// What an entry title of 20,000 characters costs to paint beside one of 20, in Latin and in Cyrillic:
// in the main window's entries grid, in the day list and on the wallpaper calendar. Goal: the long
// title costs at most twice the short one in each, since only what fits the box is measured.
#include "app/PaintHelpers.h"
#include "desktop/CalendarDrawing.h"
#include "desktop/CalendarEntries.h"
#include "mainwin/EntriesListFrm.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GridPainting.h"
#include "mainwin/GridView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "../RatioReporter.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

QString repeatedTo(const QString& sentence, int length) {
    return sentence.repeated(length / int(sentence.size()) + 1).left(length);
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
    bool painted() const {
        for (int x = m_cell.left(); x <= m_cell.right(); ++x)
            for (int y = m_cell.top(); y <= m_cell.bottom(); ++y)
                if (qGray(m_image.pixel(x, y)) < 128)
                    return true;
        return false;
    }

private:
    TGridView* m_grid;
    QRect m_cell, m_row;
    QImage m_image;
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

// The shortening alone, of a title to a grid cell's width.
void BM_FitTitle(benchmark::State& state) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    const QFontMetrics metrics(font);
    const QString title =
        repeatedTo(QStringLiteral("Quarterly planning with the whole team, room 4. "), int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(FitTextToWidth(title, font, 234));
}
BENCHMARK(BM_FitTitle)->Arg(20)->Arg(60)->Arg(20000)->Unit(benchmark::kMicrosecond);

struct Place {
    const char* name;
    std::function<void(const QString&)> setTitle;
    std::function<void()> paint;
    int paintsPerRun;
};

} // namespace

int main(int argc, char** argv) {
    benchgoal::offscreenUnlessAsked();
    // The day list reads and keeps its size in the registry: a private one.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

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

    const std::vector<Place> places = {
        {"grid", [&](const QString& t) { mainRow.setTitle(t); }, [&] { mainRow.paint(); }, 200},
        {"day list", [&](const QString& t) { listRow.setTitle(t); }, [&] { listRow.paint(); }, 200},
        {"wallpaper", [&](const QString& t) { wallpaper.setTitle(t); }, [&] { wallpaper.paint(); }, 3},
    };
    const struct {
        const char* name;
        QString sentence;
    } scripts[] = {
        {"Latin", QStringLiteral("Quarterly planning with the whole team, room 4. ")},
        {"Cyrillic", QStringLiteral("Квартальное планирование с командой, зал 4. ")},
    };

    int status = 0;
    for (const Place& place : places) {
        for (const auto& script : scripts) {
            const QString shortTitle = repeatedTo(script.sentence, 20), longTitle = repeatedTo(script.sentence, 20000);
            const auto run = [&](const QString& title) {
                return [&, title] {
                    place.setTitle(title);
                    for (int i = 0; i < place.paintsPerRun; ++i)
                        place.paint();
                };
            };
            if (std::string(place.name) != "wallpaper") {
                place.setTitle(longTitle);
                place.paint();
                if (!(place.name == std::string("grid") ? mainRow.painted() : listRow.painted())) {
                    std::printf("%s: the title cell was not painted\n", place.name);
                    status = 1;
                }
            }
            const std::vector<double> ms = benchgoal::alternatedMedians({run(shortTitle), run(longTitle)});
            std::printf("%s, %s: %d paints with a 20-character title %.3f ms, with a 20,000-character one %.3f ms\n",
                        place.name, script.name, place.paintsPerRun, ms[0], ms[1]);
            benchgoal::check(std::string(place.name) + ": a 20,000-character " + script.name +
                                 " title / a 20-character one",
                             ms[0] > 0 ? ms[1] / ms[0] : 0.0, 2.0);
        }
    }
    list->close();
    benchmark::Shutdown();
    return status != 0 ? status : benchgoal::exitStatus();
}
