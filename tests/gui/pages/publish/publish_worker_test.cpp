// The publish worker: platform order, task ids and payloads, the outcome of
// each turn, errors, the task store failing, and cancellation.

#include <QSignalSpy>
#include <QtTest>
#include <atomic>

#include "core/errors.h"
#include "core/json_files.h"
#include "gui/desktop_paths.h"
#include "gui/pages/publish/publish_worker.h"
#include "publishing/publisher_runner.h"
#include "test_workspace.h"

using namespace qc::gui;
using qc::PublishPlatform;
using qc::PublishResult;
using qc::PublisherRunner;
using qc::TaskStatus;

namespace {

// A job with the text fields, tags and platforms filled in, over a video file that really exists
// in the workspace. The cover, the accounts and the parallel count stay at their defaults, so a
// test that needs one sets it on the returned job.
PublishJob job_for(const TestWorkspace& workspace, std::vector<PublishPlatform> platforms) {
    PublishJob job;
    job.video_path = QString::fromStdString(workspace.make_file("videos/1.1.mp4").string());
    job.title = QStringLiteral("标题");
    job.description = QStringLiteral("描述");
    job.tags = {QStringLiteral("a b"), QStringLiteral("#c")};
    job.platforms = std::move(platforms);
    return job;
}

const std::vector<PublishPlatform> ALL(qc::ALL_PLATFORMS.begin(), qc::ALL_PLATFORMS.end());

// Runs `worker` to its end and returns when its thread is done.
void run_to_end(PublishWorker& worker) {
    // wait() blocks this thread without running its event loop, so whatever was queued for it is
    // delivered by processEvents() before the caller reads its spies. The run must end within 30
    // seconds.
    worker.start();
    QVERIFY(worker.wait(30000));
    QCoreApplication::processEvents();
}

}  // namespace

// Apart from the two tests of static calls at the top, a test opens a TestWorkspace, swaps the
// real run for a function of its own through set_task_run, connects its spies, and then starts the
// worker. The order matters: a spy connected after the start could miss the first signals. The
// swapped function runs on a thread of the worker, so values it shares with the test are either
// atomic or read after wait() has returned.
class PublishWorkerTest : public QObject {
    Q_OBJECT
private slots:
    void adapter_map() {
        QCOMPARE(PublishWorker::adapter_for(PublishPlatform::BILIBILI), std::string("bilibili-browser"));
        QCOMPARE(PublishWorker::adapter_for(PublishPlatform::DOUYIN), std::string("douyin-browser"));
        QCOMPARE(PublishWorker::adapter_for(PublishPlatform::KUAISHOU), std::string("kuaishou-browser"));
        QCOMPARE(PublishWorker::adapter_for(PublishPlatform::XIAOHONGSHU), std::string("xiaohongshu-browser"));
        QCOMPARE(PublishWorker::adapter_for(PublishPlatform::WECHAT_CHANNELS), std::string("wechat-channels-browser"));
    }

    void payload_has_exactly_the_form_keys() {
        TestWorkspace workspace;
        PublishJob job = job_for(workspace, {PublishPlatform::KUAISHOU});
        qc::Json payload = PublishWorker::task_payload(job, PublishPlatform::KUAISHOU, "gui-kuaishou-7");
        // The size is taken before the first payload[...] access, because operator[] on a
        // non-const JSON object adds a missing key as null and would change the count. It is seven
        // for a job without an account.
        QCOMPARE(payload.size(), size_t(7));
        QCOMPARE(payload["task_id"].get<std::string>(), std::string("gui-kuaishou-7"));
        QCOMPARE(payload["platform"].get<std::string>(), std::string("kuaishou"));
        QVERIFY(payload["cover_path"].is_null());
        // A brace list of two plain strings makes a JSON array, not an object, so both sides dump
        // as ["a b","#c"] and the order of the tags counts too.
        QCOMPARE(payload["tags"].dump(), (qc::Json{"a b", "#c"}).dump());
        job.cover_path = QStringLiteral("/c.png");
        payload = PublishWorker::task_payload(job, PublishPlatform::KUAISHOU, "x");
        QCOMPARE(payload["cover_path"].get<std::string>(), std::string("/c.png"));
        // The account chosen for a platform goes into its task only; the default account adds nothing.
        job.accounts = {{PublishPlatform::KUAISHOU, "剪辑号"}, {PublishPlatform::DOUYIN, ""}};
        QCOMPARE(PublishWorker::task_payload(job, PublishPlatform::KUAISHOU, "x")["account"].get<std::string>(),
                 std::string("剪辑号"));
        QVERIFY(!PublishWorker::task_payload(job, PublishPlatform::DOUYIN, "x").contains("account"));
        QVERIFY(!PublishWorker::task_payload(job, PublishPlatform::BILIBILI, "x").contains("account"));
    }

    void runs_platforms_in_order_with_new_tasks() {
        TestWorkspace workspace;
        // Whole seconds, the unit that ends a task id. Taken before the worker exists and again
        // after its run, the two values bracket the moment at which the ids are made.
        const long long before = QDateTime::currentSecsSinceEpoch();
        PublishWorker worker(job_for(workspace, ALL));
        std::vector<std::pair<std::string, std::string>> calls;
        worker.set_task_run([&](PublisherRunner& runner, const std::string& id, const std::string& adapter,
                                qc::CancellationToken* token, qc::RunObserver&) {
            // Notes the adapter the worker asked for and then runs dry-run in its place. The
            // vector needs no lock: this job runs one platform at a time, and the test reads it
            // after the thread is done.
            calls.emplace_back(id, adapter);
            return runner.run_task(id, "dry-run", true, token);
        });
        QSignalSpy progress(&worker, &PublishWorker::progress);
        QSignalSpy done(&worker, &PublishWorker::platform_done);
        QSignalSpy all(&worker, &PublishWorker::all_done);
        run_to_end(worker);
        const long long after = QDateTime::currentSecsSinceEpoch();

        QCOMPARE(calls.size(), size_t(5));
        const QStringList names = {QStringLiteral("B站"), QStringLiteral("抖音"), QStringLiteral("快手"),
                                   QStringLiteral("小红书"), QStringLiteral("视频号")};
        PublisherRunner runner;
        for (size_t i = 0; i < 5; ++i) {
            const std::string value = qc::to_text(ALL[i]);
            QCOMPARE(calls[i].second, PublishWorker::adapter_for(ALL[i]));
            const QString id = QString::fromStdString(calls[i].first);
            const QString prefix = QStringLiteral("gui-%1-").arg(QString::fromStdString(value));
            QVERIFY2(id.startsWith(prefix), qPrintable(id));
            // For "gui-bilibili-1700000000" the prefix is "gui-bilibili-" and mid() leaves
            // 1700000000. Text that is no number would convert to 0 and fail the lower bound on
            // the next line.
            const long long seconds = id.mid(prefix.size()).toLongLong();
            QVERIFY(seconds >= before && seconds <= after);
            const qc::PublishTask task = runner.get_task(calls[i].first);
            QCOMPARE(task.title, std::string("标题"));
            QCOMPARE(task.tags, (std::vector<std::string>{"a b", "#c"}));
            QCOMPARE(task.status, TaskStatus::WAITING_USER);
            QCOMPARE(progress[int(i)][0].toString(), QStringLiteral("正在发布到 ") + names[int(i)] + QStringLiteral("..."));
            QCOMPARE(done[int(i)][0].toString(), QString::fromStdString(value));
            QCOMPARE(done[int(i)][1].toString(), QStringLiteral("failed"));  // waiting for the user is no success
        }
        QCOMPARE(all.size(), 1);
        const auto outcomes = all[0][0].value<PlatformOutcomes>();
        QCOMPARE(outcomes.size(), 5);
        QCOMPARE(outcomes[0].platform, QStringLiteral("bilibili"));
        QCOMPARE(outcomes[0].status, QStringLiteral("waiting_user"));
        QVERIFY(outcomes[0].message.contains(QStringLiteral("dry-run")));
        QVERIFY(!outcomes[0].error.has_value());
        QVERIFY(outcomes[0].elapsed >= 0.0);
    }

    void success_keys_follow_the_result_status() {
        TestWorkspace workspace;
        PublishWorker worker(job_for(workspace, ALL));
        // One status for each of the five platforms, handed out in turn order, so turn++ runs from
        // 0 to 4 and stays inside the array.
        const TaskStatus statuses[] = {TaskStatus::PUBLISHED, TaskStatus::DRAFTED, TaskStatus::FAILED,
                                       TaskStatus::CANCELLED, TaskStatus::WAITING_USER};
        std::atomic<int> turn{0};
        worker.set_task_run([&](PublisherRunner& runner, const std::string& id, const std::string&,
                                qc::CancellationToken*, qc::RunObserver&) {
            const qc::PublishTask task = runner.get_task(id);
            PublishResult result(id, task.platform, statuses[turn++], "done");
            if (result.status == TaskStatus::FAILED) result.error = "ValidationError: broken";
            result.result_url = "https://example.com/v";
            return runner._save_result(result);
        });
        QSignalSpy done(&worker, &PublishWorker::platform_done);
        QSignalSpy all(&worker, &PublishWorker::all_done);
        run_to_end(worker);
        QStringList keys;
        for (const auto& call : done) keys << call[1].toString();
        // Five statuses shrink to two keys: PUBLISHED and DRAFTED give "published", while FAILED,
        // CANCELLED and WAITING_USER give "failed".
        QCOMPARE(keys, (QStringList{QStringLiteral("published"), QStringLiteral("published"), QStringLiteral("failed"),
                                    QStringLiteral("failed"), QStringLiteral("failed")}));
        const auto outcomes = all[0][0].value<PlatformOutcomes>();
        // The outcome keeps what the key drops: the second platform was reported as "published"
        // above, but its status still reads "drafted".
        QCOMPARE(outcomes[1].status, QStringLiteral("drafted"));
        QCOMPARE(outcomes[2].error.value(), QStringLiteral("ValidationError: broken"));
        QCOMPARE(outcomes[0].result_url.value(), QStringLiteral("https://example.com/v"));
    }

    void an_error_fails_that_platform_and_the_next_runs() {
        TestWorkspace workspace;
        PublishWorker worker(job_for(workspace, {PublishPlatform::BILIBILI, PublishPlatform::DOUYIN}));
        worker.set_task_run([](PublisherRunner& runner, const std::string& id, const std::string& adapter,
                               qc::CancellationToken* token, qc::RunObserver&) {
            // The registry refuses a name it does not know.
            return runner.run_task(id, adapter == "bilibili-browser" ? "no-such-adapter" : "dry-run", true, token);
        });
        QSignalSpy done(&worker, &PublishWorker::platform_done);
        QSignalSpy all(&worker, &PublishWorker::all_done);
        run_to_end(worker);
        QCOMPARE(done.size(), 2);
        const auto outcomes = all[0][0].value<PlatformOutcomes>();
        QCOMPARE(outcomes[0].status, QStringLiteral("failed"));
        QCOMPARE(outcomes[0].error.value(), QStringLiteral("ValidationError: unknown adapter: no-such-adapter"));
        QCOMPARE(outcomes[1].status, QStringLiteral("waiting_user"));
    }

    void unset_workspace_variable_is_set_to_the_desktop_root() {
        TestWorkspace workspace;
        PublishJob job = job_for(workspace, {PublishPlatform::BILIBILI});
        const std::filesystem::path expected = workspace.home() / "Tarrowfield";
        // The override comes before the variable is removed and before the worker exists, so the
        // fallback root lies in the test's own home and the run does not write into the real
        // desktop data folder.
        qc::gui::override_desktop_data_root(expected);
        qunsetenv("PUBLISHER_LOCAL_HOME");
        PublishWorker worker(job);
        worker.set_task_run([](PublisherRunner& runner, const std::string& id, const std::string&,
                               qc::CancellationToken* token,
                               qc::RunObserver&) { return runner.run_task(id, "dry-run", true, token); });
        run_to_end(worker);
        QCOMPARE(qgetenv("PUBLISHER_LOCAL_HOME"), QByteArray::fromStdString(expected.string()));
        // is_empty() throws when the folder is missing, so this line needs the tasks folder to
        // exist as well as to hold something.
        QVERIFY(!std::filesystem::is_empty(expected / "tasks"));
    }

    void store_that_cannot_open_reports_and_runs_nothing() {
        TestWorkspace workspace;
        // A regular file cannot have children, so a root placed below it cannot be created,
        // whatever rights the test runs with.
        const auto blocker = workspace.make_file("not-a-folder");
        qputenv("PUBLISHER_LOCAL_HOME", QByteArray::fromStdString((blocker / "root").string()));
        PublishWorker worker(job_for(workspace, ALL));
        bool ran = false;
        worker.set_task_run([&](PublisherRunner& runner, const std::string& id, const std::string&,
                                qc::CancellationToken* token, qc::RunObserver&) {
            ran = true;
            return runner.run_task(id, "dry-run", true, token);
        });
        QSignalSpy failed(&worker, &PublishWorker::store_failed);
        QSignalSpy progress(&worker, &PublishWorker::progress);
        QSignalSpy all(&worker, &PublishWorker::all_done);
        run_to_end(worker);
        QCOMPARE(failed.size(), 1);
        QVERIFY(!failed[0][0].toString().isEmpty());
        QVERIFY(!ran);
        QCOMPARE(progress.size(), 0);
        // A store that fails to open ends the run with store_failed alone: no platform is
        // announced and all_done does not follow, so a listener cannot take all_done as the sole
        // sign of the end.
        QCOMPARE(all.size(), 0);
    }

    void cancel_ends_the_turn_and_sends_nothing_more() {
        TestWorkspace workspace;
        PublishWorker worker(job_for(workspace, ALL));
        std::atomic<int> turns{0};
        std::string first_id;
        worker.set_task_run([&](PublisherRunner& runner, const std::string& id, const std::string& adapter,
                                qc::CancellationToken* token, qc::RunObserver&) {
            ++turns;
            first_id = id;
            // Stands in for a browser run: blocks until cancelled, then ends
            // with a stored cancelled outcome.
            (void)adapter;
            token->wait_for_ms(60000);
            return runner.mark_manual_result(id, TaskStatus::CANCELLED, "stopped");
        });
        QSignalSpy progress(&worker, &PublishWorker::progress);
        QSignalSpy done(&worker, &PublishWorker::platform_done);
        QSignalSpy all(&worker, &PublishWorker::all_done);
        worker.start();
        // Cancelling has to hit a run that is under way, so the test first waits until the run
        // function has been entered.
        QTRY_COMPARE(turns.load(), 1);
        worker.cancel();
        // The run would block for 60 seconds by itself, so ending within 3 shows that cancel()
        // woke it through the token.
        QVERIFY(worker.wait(3000));
        QCoreApplication::processEvents();
        QCOMPARE(turns.load(), 1);
        // The first platform was announced before its run began. After the cancel neither its end
        // nor the four other platforms are reported.
        QCOMPARE(progress.size(), 1);
        QCOMPARE(done.size(), 0);
        QCOMPARE(all.size(), 0);
        // The task record of the interrupted turn is whole.
        PublisherRunner runner;
        QCOMPARE(runner.get_task(first_id).task_id, first_id);
    }

    // The chosen count of platforms run at once: each run waits a while for a
    // second run to begin, so runs that may overlap do.
    void runs_up_to_the_chosen_count_at_once_data() {
        QTest::addColumn<int>("parallel");
        QTest::addColumn<int>("most_at_once");
        QTest::newRow("one after the other") << 1 << 1;
        QTest::newRow("two at once") << 2 << 2;
    }
    void runs_up_to_the_chosen_count_at_once() {
        QFETCH(int, parallel);
        QFETCH(int, most_at_once);
        TestWorkspace workspace;
        PublishJob job = job_for(workspace, {PublishPlatform::DOUYIN, PublishPlatform::KUAISHOU,
                                             PublishPlatform::XIAOHONGSHU});
        job.parallel = parallel;
        PublishWorker worker(job);
        std::atomic<int> running{0};
        std::atomic<int> most{0};
        worker.set_task_run([&](PublisherRunner& runner, const std::string& id, const std::string&,
                                qc::CancellationToken* token, qc::RunObserver&) {
            const int now = ++running;
            // Raises most to now unless another thread has stored as much already. With now 2 and
            // most 1 the exchange stores 2 and ends the loop; if another thread gets there first,
            // the failed exchange reloads seen as 2, and 2 > 2 ends it.
            for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            // Up to 50 waits of 10 ms, half a second, for a second run to begin. With parallel at
            // 1 none can come and the wait runs out. The result is judged by most, so it does not
            // matter which run leaves first.
            for (int i = 0; i < 50 && running.load() < 2; ++i) token->wait_for_ms(10);
            --running;
            return runner.run_task(id, "dry-run", true, token);
        });
        // Every report in the order sent: the runs' threads send one at a time.
        QStringList reports;
        // A direct connection calls the lambda on the sending thread at the moment of sending, so
        // the list holds the true order. The list is unguarded and relies on the reports being
        // sent one at a time.
        connect(&worker, &PublishWorker::progress, &worker, [&](const QString& text) { reports << text; },
                Qt::DirectConnection);
        connect(&worker, &PublishWorker::platform_done, &worker,
                [&](const QString& platform) { reports << QStringLiteral("done ") + platform; }, Qt::DirectConnection);
        QSignalSpy all(&worker, &PublishWorker::all_done);
        run_to_end(worker);

        QCOMPARE(most.load(), most_at_once);
        QCOMPARE(reports.size(), 6);
        // One at a time, the first platform ends before the second is announced; two at once, the
        // second is announced while the first still waits for company. With two at once the later
        // positions depend on which run finishes first, so they are not compared.
        const QString second_report = most_at_once == 1 ? QStringLiteral("done douyin") : QStringLiteral("正在发布到 快手...");
        QCOMPARE(reports[0], QStringLiteral("正在发布到 抖音..."));
        QCOMPARE(reports[1], second_report);
        // The outcomes keep platform order whatever the finishing order.
        QCOMPARE(all.size(), 1);
        const auto outcomes = all[0][0].value<PlatformOutcomes>();
        QCOMPARE(outcomes.size(), 3);
        QCOMPARE(outcomes[0].platform, QStringLiteral("douyin"));
        QCOMPARE(outcomes[1].platform, QStringLiteral("kuaishou"));
        QCOMPARE(outcomes[2].platform, QStringLiteral("xiaohongshu"));
        for (const PlatformOutcome& outcome : outcomes) QCOMPARE(outcome.status, QStringLiteral("waiting_user"));
    }

    void stop_cancels_every_run_under_way() {
        TestWorkspace workspace;
        PublishJob job = job_for(workspace, ALL);
        job.parallel = 2;
        PublishWorker worker(job);
        std::atomic<int> begun{0};
        std::atomic<int> cancelled{0};
        worker.set_task_run([&](PublisherRunner& runner, const std::string& id, const std::string&,
                                qc::CancellationToken* token, qc::RunObserver&) {
            ++begun;
            // Stands in for a browser run: blocks until cancelled.
            if (!token->wait_for_ms(60000)) ++cancelled;
            return runner.mark_manual_result(id, TaskStatus::CANCELLED, "stopped");
        });
        QSignalSpy done(&worker, &PublishWorker::platform_done);
        QSignalSpy all(&worker, &PublishWorker::all_done);
        worker.start();
        QTRY_COMPARE(begun.load(), 2);
        worker.cancel();
        QVERIFY(worker.wait(3000));
        QCoreApplication::processEvents();
        QCOMPARE(cancelled.load(), 2);
        QCOMPARE(begun.load(), 2);  // the three others never began
        QCOMPARE(done.size(), 0);
        QCOMPARE(all.size(), 0);
    }

    void upload_progress_is_reported_under_the_platform_being_run() {
        TestWorkspace workspace;
        PublishWorker worker(job_for(workspace, {PublishPlatform::DOUYIN, PublishPlatform::KUAISHOU}));
        worker.set_task_run([&](PublisherRunner& runner, const std::string& id, const std::string&,
                                qc::CancellationToken* token, qc::RunObserver& observer) {
            const bool douyin = runner.get_task(id).platform == PublishPlatform::DOUYIN;
            // The observer call carries a percentage and no platform; the worker has to add the
            // name. Two different values, 35 and 70, show that neither is sent under the other's
            // name.
            observer.upload_progress(douyin ? 35 : 70);
            return runner.run_task(id, "dry-run", true, token);
        });
        QSignalSpy uploads(&worker, &PublishWorker::upload_progress);
        run_to_end(worker);
        QCOMPARE(uploads.size(), 2);
        QCOMPARE(uploads[0][0].toString(), QStringLiteral("douyin"));
        QCOMPARE(uploads[0][1].toInt(), 35);
        QCOMPARE(uploads[1][0].toString(), QStringLiteral("kuaishou"));
        QCOMPARE(uploads[1][1].toInt(), 70);
    }
};

// A QCoreApplication is enough, as no widget is made here, so the test runs without a display.
QTEST_GUILESS_MAIN(PublishWorkerTest)
#include "publish_worker_test.moc"
