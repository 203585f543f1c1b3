// The real window on the offscreen platform computing each scene while it is shown: the longest
// and the 99.9th-percentile idle call, and how long input waits for its handler.
//
//   zelto_window_bench [--threads N] [--scene 1..4] [--quick]
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <vector>

#include "app/main_window.h"
#include "bench/bench_dir.h"
#include "bench/scene_list.h"
#include "color/color_table.h"
#include "image/paths.h"
#include "platform/dos_path.h"
#include "platform/gui/application.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The window, noting when each mouse move reaches its handler.
class BenchWindow : public CMainWindow {
  public:
    BenchWindow() : CMainWindow(ReadProgramSettings(ComputeUse::window)) {}
    // Sending times of the moves still on their way, oldest first. The timer in main appends one
    // per move and OnMouse takes one off the front, so the two stay paired only while moves arrive
    // in the order they were posted.
    std::deque<Clock::time_point> posted;
    std::vector<double> latencies;
    void OnMouse(platform::MouseEvent event, unsigned flags, int x, int y) override {
        // A move that the timer did not send finds the queue empty and is not counted. The time is
        // taken before the base class handles the move, so the handler's own work is not part of
        // the wait.
        if (event == platform::MouseEvent::move && !posted.empty()) {
            latencies.push_back(Ms(Clock::now() - posted.front()));
            posted.pop_front();
        }
        CMainWindow::OnMouse(event, flags, x, y);
    }
};

// Takes its own copy to sort, so the caller's samples keep their order. The index is cut down to a
// whole number: of 501 samples, p = 0.999 gives 499.5 and so index 499, the second largest, while
// p = 1.0 gives the maximum.
double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1)))];
}

// Saves a table with one band of one range, 236 long, that runs from red to blue in HIS.
void WriteColours(const std::string& dosPath) {
    CColorTable t;
    t.SetNRanges(1);
    t.Range(0).style = HIS;
    t.Range(0).length = 236;
    t.Range(0).start = {255, 0, 0};
    t.Range(0).end = {0, 0, 255};
    t.SetNBands(1);
    t.Band(0).width = 1;
    t.Band(0).nranges = 1;
    for (int j = 1; j < 4; ++j) {
        t.Band(j).start = 16383;
        t.Band(j).width = 1;
        t.Band(j).nranges = 1;
    }
    WriteColorFile(dosPath, t);
}

}  // namespace

int main(int argc, char** argv) {
    int only = 0;
    unsigned scale = 1;
    // Kept as text because it is only copied into the settings file; null leaves that file
    // unwritten.
    const char* threads = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--scene") && i + 1 < argc) {
            only = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) {
            threads = argv[++i];
        } else if (!std::strcmp(argv[i], "--quick")) {
            scale = 4;
        } else {
            std::fprintf(stderr,
                         "usage: zelto_window_bench [--threads N] [--scene 1..4] [--quick]\n");
            return 2;
        }
    }
    const auto dir = BenchDirectory("zelto-window-bench");
    // A run that ended early leaves its directory behind, and its zelto.ini would otherwise pass
    // an old thread count on to this run.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "config" / "zelto");
    std::filesystem::create_directories(dir / "c" / "ZELTO");
    // Qt reads the platform's name when the application object is built, so this has to come
    // before it. The final 0 lets a platform already set in the environment win; the 1 below
    // replaces the user's configuration directory in any case.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    if (threads) {
        FILE* ini = std::fopen((dir / "config" / "zelto" / "zelto.ini").c_str(), "w");
        std::fprintf(ini, "[Compute]\nthreads=%s\n", threads);
        std::fclose(ini);
    }
    // DOS paths on C: now land under dir/c, which is why the ZELTO directory was created there.
    platform::SetDriveRoot('C', (dir / "c").string());
    platform::Application app(argc, argv);

    std::printf("%-36s %9s %12s %12s %12s %12s\n", "scene", "wall s", "idle max ms", "idle p99.9",
                "input max ms", "input p99.9");
    for (int k = 0; k < 4; ++k) {
        if (only && only != k + 1)
            continue;
        // A new window for each scene starts with empty queues, so no latency carries over from
        // the scene before.
        BenchWindow w;
        w.Show(platform::ShowMode::normal);
        // Handles the events that showing the window has queued, so that they are not counted in
        // the scene's times.
        QCoreApplication::processEvents();
        ComputeJob job = SceneJob(kScenes[k], scale);
        job.background = 0;  // shown: every block is painted as it is finished
        WriteColours("C:\\ZELTO\\SCENE.CLR");
        if (!w.Computation().Start(job, "C:\\ZELTO\\SCENE.ZIM")) {
            std::fprintf(stderr, "cannot create the image\n");
            return 1;
        }
        w.LoadColorFile(w.Computation().Image().ColorPath(), w.Computation().Image().Limit());

        std::vector<double> idle;
        // The job is checked after the call has been timed, so the idle call that finishes the
        // image is among the samples too. Quit then ends app.Run below.
        app.SetIdleHandler([&](long count) {
            const auto t0 = Clock::now();
            const bool more = w.OnIdle(count);
            idle.push_back(Ms(Clock::now() - t0));
            if (!w.Job().active)
                app.Quit();
            return more;
        });
        // A mouse move every 10 ms, as a user moving the mouse over the window.
        QTimer input;
        QObject::connect(&input, &QTimer::timeout, [&] {
            QWidget* client = w.ClientWidget();
            // The time is noted before the event is queued, so the latency covers the whole wait
            // in the queue. postEvent takes ownership of the event, which therefore must come from
            // new and is not deleted here.
            w.posted.push_back(Clock::now());
            QCoreApplication::postEvent(
                client, new QMouseEvent(QEvent::MouseMove, QPointF(10, 10),
                                        client->mapToGlobal(QPointF(10, 10)), Qt::NoButton,
                                        Qt::NoButton, Qt::NoModifier));
        });
        input.start(10);
        const auto start = Clock::now();
        app.Run();
        input.stop();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        // The handler holds references to w and idle, which end with this pass of the loop, so it
        // must be taken out before they go.
        app.SetIdleHandler({});
        std::printf("%-36s %9.2f %12.2f %12.2f %12.2f %12.2f\n", kScenes[k].name, wall,
                    Percentile(idle, 1.0), Percentile(idle, 0.999), Percentile(w.latencies, 1.0),
                    Percentile(w.latencies, 0.999));
        std::fflush(stdout);
        w.Destroy();
    }
    std::filesystem::remove_all(dir);
    return 0;
}
