#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include "SqlTestHelpers.h"
#include "platform/sql/WalSync.h"
#include "support/TestDatabase.h"

namespace {

class Durability : public ::testing::Test {
protected:
    TTestDatabase database;
    TSQLConnection& db = database.Connection();
    QStringList done;

    void Commit(int empresa) {
        db.StartTransaction();
        db.Execute(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (%1, 'E%1')").arg(empresa));
        db.Commit();
    }
    std::function<void()> Note(const QString& what) {
        return [this, what] { done.append(what); };
    }
};

// Deferring is the embedded engine's: the server syncs each commit itself.
class DeferredDurability : public Durability {
protected:
    void SetUp() override {
        if (TTestDatabase::OnFirebird()) {
            GTEST_SKIP() << "the server syncs each commit itself";
        }
    }
};

TEST_F(Durability, WithoutDeferringAnActionRunsAtOnce) {
    Commit(901);
    db.AfterDurable(Note(QStringLiteral("a")));
    EXPECT_EQ(done, QStringList{QStringLiteral("a")});
    EXPECT_EQ(db.CommitMark(), 0);
}

// What follows a commit waits for its sync, in order, and only up to the mark asked for; the commit
// itself is there for every connection at once.
TEST_F(DeferredDurability, DeferredActionsRunInOrderOnceTheirCommitsAreOnDisk) {
    db.DeferDurability(true);
    EXPECT_EQ(Scalar(db, QStringLiteral("select * from pragma_synchronous")), QStringLiteral("1"));
    db.AfterDurable(Note(QStringLiteral("before any commit")));
    Commit(901);
    const qint64 first = db.CommitMark();
    db.AfterDurable(Note(QStringLiteral("first")));
    Commit(902);
    db.AfterDurable(Note(QStringLiteral("second")));
    db.AfterDurable(Note(QStringLiteral("after the second")));
    EXPECT_EQ(done, QStringList{QStringLiteral("before any commit")});
    const auto other = database.OpenConnection();
    EXPECT_EQ(Scalar(*other, QStringLiteral("select count(*) from GER_EMPRESA where EMPRESA in (901, 902)")),
              QStringLiteral("2"));

    db.RunDurable(first);
    EXPECT_EQ(done, (QStringList{QStringLiteral("before any commit"), QStringLiteral("first")}));
    db.RunDurable();
    EXPECT_EQ(done, (QStringList{QStringLiteral("before any commit"), QStringLiteral("first"),
                                 QStringLiteral("second"), QStringLiteral("after the second")}));

    db.DeferDurability(false);
    EXPECT_EQ(Scalar(db, QStringLiteral("select * from pragma_synchronous")), QStringLiteral("2"));
    EXPECT_EQ(db.CommitMark(), 0);
}

TEST_F(DeferredDurability, TurnedOffItDropsWhatWasNotRun) {
    db.DeferDurability(true);
    Commit(901);
    db.AfterDurable(Note(QStringLiteral("kept")));
    db.DeferDurability(false);
    db.RunDurable();
    db.AfterDurable(Note(QStringLiteral("at once")));
    EXPECT_EQ(done, QStringList{QStringLiteral("at once")});
}

// The engine's own checkpoints go on while its hook is taken for the syncs: the WAL file does not grow
// with every commit.
TEST_F(DeferredDurability, TheWalFileIsStillCheckpointedWhileDeferred) {
    db.DeferDurability(true);
    for (int i = 0; i < 3000; ++i) {
        db.StartTransaction();
        db.Execute(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (%1, 'E')").arg(10000 + i));
        db.Commit();
    }
    db.RunDurable();
    const qint64 pagina = Scalar(db, QStringLiteral("select * from pragma_page_size")).toLongLong();
    EXPECT_LT(QFileInfo(database.Path() + QStringLiteral("-wal")).size(), 1500 * (pagina + 24));
    db.DeferDurability(false);
    EXPECT_EQ(Scalar(db, QStringLiteral("select count(*) from GER_EMPRESA where EMPRESA >= 10000")),
              QStringLiteral("3000"));
}

TEST_F(DeferredDurability, ClosingTheConnectionEndsItsSyncs) {
    db.DeferDurability(true);
    Commit(901);
    db.AfterDurable(Note(QStringLiteral("after close")));
    db.Close();
    db.RunDurable();
    EXPECT_EQ(done, QStringList{QStringLiteral("after close")});
}

// A WAL file of its own, empty, in a folder that goes with the test.
class WalSync : public ::testing::Test {
protected:
    QString ArquivoWal() {
        const QString arquivo = pasta.filePath(QStringLiteral("banco-wal"));
        QFile(arquivo).open(QIODevice::WriteOnly);
        return arquivo;
    }
    QTemporaryDir pasta;
};

TEST_F(WalSync, EachMarkIsDurableOnceASyncAfterItEnded) {
    const QString arquivo = ArquivoWal();
    TWalSync sync(arquivo, 1);
    const qint64 primeira = sync.Request();
    const qint64 segunda = sync.Request();
    EXPECT_GT(segunda, primeira);
    EXPECT_TRUE(sync.Durable(segunda, true));
    EXPECT_TRUE(sync.Durable(primeira, false));
    EXPECT_FALSE(sync.Durable(segunda + 1, false));
}

// Commits short of their group stay unsynced until the group is full or someone waits for one.
TEST_F(WalSync, ASyncWaitsForItsGroupOfCommitsOrForSomeoneWaiting) {
    const QString arquivo = ArquivoWal();
    TWalSync sync(arquivo, 3);
    sync.Request();
    const qint64 segunda = sync.Request();
    EXPECT_FALSE(sync.Durable(segunda, false));
    const qint64 terceira = sync.Request();
    EXPECT_TRUE(sync.Durable(terceira, true));
    const qint64 quarta = sync.Request();
    EXPECT_FALSE(sync.Durable(quarta, false));
    EXPECT_TRUE(sync.Durable(quarta, true));
}

// A sync hastened starts short of its group and without anyone waiting: the caller goes on meanwhile.
TEST_F(WalSync, AHastenedSyncStartsWithoutItsGroupAndWithoutAWait) {
    const QString arquivo = ArquivoWal();
    TWalSync sync(arquivo, 100);
    sync.Request();
    const qint64 segunda = sync.Request();
    sync.Hasten(segunda);
    QDeadlineTimer prazo(10000);
    while (!sync.Durable(segunda, false) && !prazo.hasExpired()) {
        QThread::msleep(1);
    }
    EXPECT_TRUE(sync.Durable(segunda, false));
    EXPECT_FALSE(sync.Durable(sync.Request(), false));
}

// A file that cannot be synced (a pipe takes no sync) fails every mark from then on, as a disk that
// failed: the database cannot take a write.
TEST_F(WalSync, AFailedSyncRaisesAsAnUnwritableDatabase) {
    const QString fila = pasta.filePath(QStringLiteral("fila"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fila).constData(), 0600), 0);
    TWalSync sync(fila, 1);
    const qint64 marca = sync.Request();
    try {
        sync.Durable(marca, true);
        FAIL() << "the sync did not fail";
    } catch (const ESQLError& erro) {
        EXPECT_TRUE(erro.Unwritable()) << erro.Message().toStdString();
    }
    EXPECT_THROW(sync.Durable(0, false), ESQLError);
}

TEST_F(WalSync, AFileThatCannotBeOpenedIsRefused) {
    EXPECT_THROW(TWalSync(pasta.filePath(QStringLiteral("nada-wal")), 1), ESQLError);
}

}  // namespace
