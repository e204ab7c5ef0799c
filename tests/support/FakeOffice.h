#pragma once

#include "calc/Calc.h"

#include <QMap>
#include <functional>

// An office in memory for fast tests of the join's steps and error paths. Input
// "files" are registered by URL; a store writes the front sheet as the CSV the
// real filter writes (every text quoted, quotes doubled, LF line ends).
class FakeOffice : public Calc::Office {
public:
    struct FakeSheet {
        QString name;
        CsvRows rows;
    };
    struct FakeDocument;

    bool reachable = true;
    // An office that went away: every call on its objects fails as over a dead bridge.
    // Reaching it again (connect, serviceManager) gives a new office, unless it stays
    // away; objects of the one that went stay dead.
    bool away = false;
    bool staysAway = false;
    int generation = 0;
    Calc::Sheet::Limits sheetLimits{1048576, 1024, 10000};
    bool storeFails = false;
    QString refuseStoresTo; // stores to URLs ending in this fail ("" for none)
    bool diskFull = false;  // a store refused is refused for a full disk
    QStringList newDocumentSheets{"Sheet1", "Sheet2", "Sheet3"};
    QMap<QString, QList<FakeSheet>> files;       // by file URL
    QStringList damagedFiles;                    // by file URL: read only in part
    std::function<void()> onLoad;                // runs at every load, before it returns
    std::function<void()> onConnect;             // runs whenever the office is reached
    std::function<void(const CsvRows&)> onWrite; // sees every block of rows written
    std::function<void(const QString&)> onStore; // sees every store's URL, before it

    // Every document made or opened, and whether it was closed.
    QList<std::shared_ptr<FakeDocument>> documents;

    void addFile(const QString& path, const QList<FakeSheet>& sheets);

    std::shared_ptr<Calc::ServiceManager> serviceManager() override;
    void connect(int timeoutMs) override;
    bool isHeadless() const override { return headless; }
    bool headless = true;
    // Whether a wait for this office would now give up: the join watched was asked to
    // stop, or the program is ending.
    bool stopAsked() const { return stopRequested(); }
};

struct FakeOffice::FakeDocument {
    QString url;
    QList<FakeSheet> sheets;
    bool closed = false;
    bool undoEnabled = true;
    bool hidden = false; // made with "Hidden"
    int shown = 0;       // times shown
    QString activeSheet; // made active by the join, "" for none
    QString title = QStringLiteral("Untitled 1");
    // By sheet name: the number formats and column widths a typed join wrote.
    QMap<QString, QList<Calc::NumberFormatRange>> formats;
    QMap<QString, QList<int>> columnWidths;
};
