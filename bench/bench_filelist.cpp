// How long the list work of a folder scan takes for 10,000 files: the walk, the
// listing and the appends to the list model shown in the window's list view.
#include "filelist/AddFolder.h"
#include "filelist/FileListModel.h"
#include "shell/FileListView.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedPrompts prompts;
    QTemporaryDir tree;
    const int folders = 100;
    const int perFolder = 100;
    for (int f = 0; f < folders; ++f) {
        const QString folder =
            tree.filePath(QStringLiteral("branch %1/month").arg(f, 3, 10, QLatin1Char('0')));
        QDir().mkpath(folder);
        for (int i = 0; i < perFolder; ++i)
            QFile(folder + QStringLiteral("/report %1.ods").arg(i, 3, 10, QLatin1Char('0')))
                .open(QIODevice::WriteOnly);
    }
    for (int run = 1; run <= 3; ++run) {
        FileListModel list;
        FileListView view(list, prompts);
        view.resize(457, 169);
        view.show();
        QElapsedTimer clock;
        clock.start();
        const QStringList files = FolderTreeFiles(tree.path(), QStringLiteral("*.ods"));
        const qint64 walked = clock.elapsed();
        for (const QString& file : files)
            list.AddEntry(file);
        QCoreApplication::processEvents(); // the view catches up, as the window would
        std::printf(
            "run %d: %lld files, walk and listing %lld ms, list appends %lld ms, total %lld ms\n",
            run, static_cast<long long>(list.count()), static_cast<long long>(walked),
            static_cast<long long>(clock.elapsed() - walked),
            static_cast<long long>(clock.elapsed()));
    }
    return 0;
}
