/*
 * Checks how settings are read from and written to a key of named values, using a backend held in
 * memory. Reading has two levels: ReadRegValue turns a stored value of some kind into text, and
 * ReadAppSettings turns the texts into numbers, with a default for those that are absent or out of
 * range. Writing takes the opposite path through WriteAppSettings or WriteRegValue. Tests build
 * their own backends, so no stored value passes from one to another.
 */
#include <QtTest>

#include "storage/settings_store.h"

using namespace corvane;

namespace {

using Kind = StoredValue::Kind;

StoredValue text(const std::string& t) { return {Kind::Text, t, 0}; }

}  // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    void readValueKinds_data();
    void readValueKinds();
    void readAppSettings_data();
    void readAppSettings();
    void namesMatchWithoutCase();
    void writeCreatesUnderTheWrittenName();
    void emptyTextIsStoredAsBlank();
    void roundTripThroughTheStore();
    void failedWritesAreIgnored();
};

void TestSettingsStore::readValueKinds_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<uint>("number");
    QTest::addColumn<QByteArray>("read");
    QTest::newRow("text") << int(Kind::Text) << QByteArray("12") << 0u << QByteArray("12");
    // The length 3 is given because the plain constructor would stop at the zero byte. The stored
    // text then really holds "1", a zero and "9", and reading ends at the zero.
    QTest::newRow("text up to a zero") << int(Kind::Text) << QByteArray("1\0" "9", 3) << 0u
                                       << QByteArray("1");
    QTest::newRow("expandable text, not expanded") << int(Kind::ExpandText) << QByteArray("%X%")
                                                   << 0u << QByteArray("%X%");
    QTest::newRow("32-bit number") << int(Kind::Number32) << QByteArray() << 1u << QByteArray("1");
    // A value of a kind that is not supported reads as empty text, even though the backend holds
    // "1" for it.
    QTest::newRow("binary") << int(Kind::Other) << QByteArray("1") << 0u << QByteArray();
}

void TestSettingsStore::readValueKinds() {
    QFETCH(int, kind);
    QFETCH(QByteArray, stored);
    QFETCH(uint, number);
    QFETCH(QByteArray, read);
    MemorySettingsBackend b;
    b.setValue(kSettingsKey, "Language",
               {static_cast<Kind>(kind), stored.toStdString(), number});
    QCOMPARE(QByteArray::fromStdString(ReadRegValue(b, kSettingsKey, "Language")), read);
    // A missing key and a missing value both read as empty text, so a caller cannot tell them from
    // an unsupported kind.
    QCOMPARE(ReadRegValue(b, "Some\\Other\\Key", "Language"), std::string());
    QCOMPARE(ReadRegValue(b, kSettingsKey, "Missing"), std::string());
}

void TestSettingsStore::readAppSettings_data() {
    QTest::addColumn<QStringList>("stored");  // name=value pairs
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("baud");
    QTest::newRow("nothing stored: defaults") << QStringList{} << 0 << 1 << 6;
    QTest::newRow("Chinese, COM3, entry 2")
        << QStringList{"Language=1", "gbPort=3", "gbBTL=2"} << 1 << 3 << 2;
    // A blank is what WriteRegValue stores for empty text. It counts as a present value and reads
    // as 0, while an absent value gives the default.
    QTest::newRow("a blank reads as 0, not the default")
        << QStringList{"Language= ", "gbPort= ", "gbBTL= "} << 0 << 0 << 0;
    QTest::newRow("leading number after blanks") << QStringList{"gbPort=  12abc"} << 0 << 12 << 6;
    QTest::newRow("letters read as 0") << QStringList{"gbPort=abc"} << 0 << 0 << 6;
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    QTest::newRow("rounded, halves to even") << QStringList{"gbPort=2.5", "gbBTL=3.5"} << 0 << 2 << 4;
    // The range is checked before the value is narrowed to a byte; otherwise 256 would wrap to 0
    // and -1 to 255. A refused value falls back alone and leaves the other settings as they were
    // read.
    QTest::newRow("above a byte: default") << QStringList{"gbPort=256"} << 0 << 1 << 6;
    QTest::newRow("negative: default") << QStringList{"gbPort=-1"} << 0 << 1 << 6;
    QTest::newRow("language 2: default") << QStringList{"Language=2"} << 0 << 1 << 6;
    QTest::newRow("baud entry past the list: default") << QStringList{"gbBTL=7"} << 0 << 1 << 6;
    QTest::newRow("port 255 fits") << QStringList{"gbPort=255"} << 0 << 255 << 6;
    QTest::newRow("lower-case names") << QStringList{"language=1", "GBPORT=4"} << 1 << 4 << 6;
}

void TestSettingsStore::readAppSettings() {
    QFETCH(QStringList, stored);
    QFETCH(int, language);
    QFETCH(int, port);
    QFETCH(int, baud);
    MemorySettingsBackend b;
    for (const QString& pair : stored) {
        const auto parts = pair.split('=');
        // The pairs go straight into the backend, past WriteRegValue, so names and blanks are
        // stored exactly as the row spells them.
        b.setValue(kSettingsKey, parts[0].toStdString(), text(parts[1].toStdString()));
    }
    const AppSettings s = ReadAppSettings(b);
    QCOMPARE(int(s.languageId), language);
    QCOMPARE(int(s.gbPort), port);
    QCOMPARE(int(s.gbBTL), baud);
}

void TestSettingsStore::namesMatchWithoutCase() {
    MemorySettingsBackend b;
    b.setValue(kSettingsKey, "Language", text("1"));
    QVERIFY(WriteRegValue(b, kSettingsKey, "language", "0"));
    // The existing value was updated under its own name; no second value.
    QCOMPARE(b.valueNames(kSettingsKey)->size(), std::size_t{1});
    QCOMPARE(b.valueNames(kSettingsKey)->front(), std::string("Language"));
    QCOMPARE(ReadRegValue(b, kSettingsKey, "LANGUAGE"), std::string("0"));
}

void TestSettingsStore::writeCreatesUnderTheWrittenName() {
    MemorySettingsBackend b;
    WriteAppSettings(b, AppSettings{1, 3, 2});
    const auto names = *b.valueNames(kSettingsKey);
    // The brackets around the vector keep the commas in its braces from splitting the macro's
    // arguments. The names are expected in the order in which they were written, with "language"
    // in lower case.
    QCOMPARE(names, (std::vector<std::string>{"language", "gbPort", "gbBTL"}));
    QCOMPARE(b.value(kSettingsKey, "language")->text, std::string("1"));
    QCOMPARE(b.value(kSettingsKey, "gbPort")->text, std::string("3"));
    QCOMPARE(b.value(kSettingsKey, "gbBTL")->text, std::string("2"));
}

void TestSettingsStore::emptyTextIsStoredAsBlank() {
    MemorySettingsBackend b;
    QVERIFY(WriteRegValue(b, kSettingsKey, "x", ""));
    // Empty text is replaced by one blank, so a value written as empty can later be told from a
    // missing one.
    QCOMPARE(b.value(kSettingsKey, "x")->text, std::string(" "));
    QCOMPARE(TextOfByte(0), std::string("0"));
    QCOMPARE(TextOfByte(12), std::string("12"));
    QCOMPARE(TextOfByte(255), std::string("255"));
}

void TestSettingsStore::roundTripThroughTheStore() {
    for (int lang : {0, 1}) {
        // Port 0 matters here: it has to come back as 0 and not as the default 1. 255 is the
        // largest value the byte can hold.
        for (int port : {0, 1, 9, 255}) {
            MemorySettingsBackend b;
            const AppSettings s{static_cast<std::uint8_t>(lang), static_cast<std::uint8_t>(port), 3};
            WriteAppSettings(b, s);
            const AppSettings back = ReadAppSettings(b);
            QCOMPARE(int(back.languageId), lang);
            QCOMPARE(int(back.gbPort), port);
            QCOMPARE(int(back.gbBTL), 3);
        }
    }
}

void TestSettingsStore::failedWritesAreIgnored() {
    MemorySettingsBackend b;
    b.setValue(kSettingsKey, "gbPort", text("7"));
    // The store is locked after the 7 has been put in, so there is an old value that the refused
    // writes must leave alone.
    b.setReadOnly(true);
    QVERIFY(!WriteRegValue(b, kSettingsKey, "gbPort", "3"));
    WriteAppSettings(b, AppSettings{1, 3, 2});  // must not throw
    // WriteRegValue reports a failure through its result, while WriteAppSettings carries on
    // without one; the 7 shows that nothing was changed.
    QCOMPARE(int(ReadAppSettings(b).gbPort), 7);
}

QTEST_APPLESS_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
