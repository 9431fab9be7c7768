// Holds an SQLite file locked, as another program would that has it open in
// exclusive mode, until its standard input closes:
//   records_holder FILE     prints "held" once the lock is taken
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
        db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        if (!db.open()) return 2;
        QSqlQuery q(db);
        if (!q.exec("PRAGMA locking_mode=EXCLUSIVE") || !q.exec("BEGIN EXCLUSIVE")) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return 1;
        }
        std::printf("held\n");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        q.exec("ROLLBACK");
    }
    return 0;
}
