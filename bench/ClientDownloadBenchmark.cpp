// The client's month download end to end: the real windows, the real server on
// loopback with a generated month of documents. Prints the time of the company
// list and of the download (files written, read back and checked, the report
// prepared), documents per second and megabytes of XML per second.
//
// Beside it, in the same run and on the same month, the floor: the same blobs
// read straight from the SQLite file, written one file each and parsed once by
// libxml2. The ratio download / floor is the figure to watch; so is the
// client's peak resident memory beside the month's XML bytes.
//
// Last, every written file is checked against its stored blob with the file
// rule applied (every line break as CR LF, no lone break at the end, no NUL),
// and the count checked and every mismatch are printed.
//   bench_client_download [documents-per-month]   (default 2000)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <libxml/parser.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include "ServerProcess.h"
#include "TApplication.h"
#include "TDSRestConnection.h"
#include "TDateEdit.h"
#include "TListItemDrawable.h"
#include "TListView.h"
#include "UnAtualizarSistema.h"
#include "UnMain.h"
#include "UnNovaVersao.h"
#include "UnResumo.h"

static void InitFormResources() { Q_INIT_RESOURCE(app_forms); }

namespace {

struct FloorResult {
    int documents = 0;
    long long bytes = 0;  // stored XML bytes of the month
    int parseErrors = 0;
    double seconds = 0;
};

// Writes the bytes to a new file; false when the file cannot be written.
bool WriteWhole(const QByteArray& path, const void* data, int size) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = size == 0 || ::write(fd, data, static_cast<size_t>(size)) == size;
    return ::close(fd) == 0 && ok;
}

// Calls `visit(id, xml, size)` for every stored document of the company's
// month, read straight from the database file; false when it cannot be opened.
template <class Visit>
bool ForEachStoredDocument(const std::string& database, const QString& cnpj, const QString& month, Visit visit) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::printf("cannot open %s\n", database.c_str());
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT AD_NUMERO, AD_XML FROM QZT_SAD WHERE AD_CNPJ=?1 AND AD_DATA=?2", -1, &select,
                       nullptr);
    const QByteArray cnpjBytes = cnpj.toUtf8(), monthBytes = month.toUtf8();
    sqlite3_bind_text(select, 1, cnpjBytes.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(select, 2, monthBytes.constData(), -1, SQLITE_STATIC);
    while (sqlite3_step(select) == SQLITE_ROW)
        visit(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(select, 0))).trimmed(),
              static_cast<const char*>(sqlite3_column_blob(select, 1)), sqlite3_column_bytes(select, 1));
    sqlite3_finalize(select);
    sqlite3_close(db);
    return true;
}

// The least any download of the month must do: read the blobs of the company's
// month from the database file, write one file per document, parse each file
// once into a libxml2 document.
FloorResult MeasureFloor(const std::string& database, const QString& cnpj, const QString& month,
                         const QString& folder) {
    FloorResult result;
    QElapsedTimer clock;
    clock.start();
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    ForEachStoredDocument(database, cnpj, month, [&](const QByteArray& id, const char* xml, int size) {
        const QByteArray path = prefix + id + ".XML";
        if (!WriteWhole(path, xml, size)) std::printf("floor: cannot write %s\n", path.constData());
        xmlDocPtr doc = xmlReadFile(path.constData(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (doc == nullptr) ++result.parseErrors;
        xmlFreeDoc(doc);
        ++result.documents;
        result.bytes += size;
    });
    result.seconds = clock.nsecsElapsed() / 1e9;
    return result;
}

// The file the download must write for a stored document: NUL bytes dropped,
// a lone CR or LF that ends it dropped (a CR LF that ends it stays), then
// every line break (CR LF, lone CR, lone LF) written as CR LF.
QByteArray ExpectedFile(const char* stored, int size) {
    QByteArray text;
    text.reserve(size);
    for (int i = 0; i < size; ++i)
        if (stored[i] != '\0') text.append(stored[i]);
    if (text.endsWith('\r') || (text.endsWith('\n') && !text.endsWith("\r\n"))) text.chop(1);
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out.append("\r\n");
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

struct CheckResult {
    int checked = 0;
    int mismatches = 0;
    int missing = 0;
};

// Compares every stored document of the company's month with the file the
// download wrote for it; prints the first mismatches.
CheckResult CheckFiles(const std::string& database, const QString& cnpj, const QString& month,
                       const QString& folder) {
    CheckResult result;
    const QString prefix = folder + QLatin1Char('/');
    ForEachStoredDocument(database, cnpj, month, [&](const QByteArray& id, const char* xml, int size) {
        const QString name = QString::fromUtf8(id) + QStringLiteral(".XML");
        const QByteArray expected = ExpectedFile(xml, size);
        QFile file(prefix + name);
        ++result.checked;
        if (!file.open(QIODevice::ReadOnly)) {
            if (++result.missing <= 10) std::printf("check: %s was not written\n", qPrintable(name));
            return;
        }
        const QByteArray written = file.readAll();
        if (written == expected) return;
        if (++result.mismatches <= 10) {
            qsizetype at = 0;
            while (at < written.size() && at < expected.size() && written[at] == expected[at]) ++at;
            std::printf("check: %s differs from its stored document at byte %lld (%lld bytes written, %lld expected)\n",
                        qPrintable(name), static_cast<long long>(at), static_cast<long long>(written.size()),
                        static_cast<long long>(expected.size()));
        }
    });
    return result;
}

// Processor time this process has used so far (user and system), in seconds.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Peak resident memory of this process in bytes (VmHWM), 0 when unknown.
long long PeakResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// Starts the peak count afresh from what the process holds now, after handing
// back the heap that the database generation left free, so that the peak is
// the download's.
void ResetPeakResident() {
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitFormResources();
    const int perMonth = argc > 1 ? std::atoi(argv[1]) : 2000;

    server::demo::DemoOptions options;
    options.companies = 2;
    options.docsPerMonth = perMonth;
    options.months = 1;
    testsupport::ServerProcess server(options);

    FmMain = new TFmMain();
    FmNovaVersao = new TFmNovaVersao();
    FmAtualizarSistema = new TFmAtualizarSistema();
    FmResumo = new TFmResumo();
    FmMain->DSRestConnection1->setPort(server.port());
    FmMain->DateEdit1->setDate(PreviousMonthOf(QDate::currentDate()));

    QTemporaryDir folder;
    // Answers the folder dialog with a new folder and closes the report preview.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialog->setDirectory(folder.path());  // the proposed name (the CNPJ) inside it
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            std::printf("message: %s\n", box->text().toLocal8Bit().constData());
            box->buttons().value(0)->click();
        } else if (modal != nullptr) {
            modal->close();
        }
    });
    answer.start(5);

    FmMain->Edit_Email->setText(QString::fromLatin1(server::demo::kDemoUserEmail));
    FmMain->Edit_EmailExit(FmMain->Edit_Email);
    QElapsedTimer clock;
    clock.start();
    FmMain->Button1Click(FmMain->Button1);
    std::printf("company list: %d companies in %.1f ms\n", FmMain->ListView_empresa->Items().Count(),
                clock.nsecsElapsed() / 1e6);

    int best = -1, most = 0;
    for (int i = 0; i < FmMain->ListView_empresa->Items().Count(); ++i) {
        const int n = FmMain->ListView_empresa->Items()[i].Data(QStringLiteral("Text6")).split(' ').value(0).toInt();
        if (n > most) most = n, best = i;
    }
    if (best < 0) {
        std::printf("no company with documents\n");
        return 1;
    }
    TListItemDrawable button;
    button.Name = QStringLiteral("TextButton5");
    FmMain->ListView_empresa->setItemIndex(best);
    ResetPeakResident();
    const long long residentBefore = PeakResidentBytes();
    const double cpuBefore = ProcessCpuSeconds();
    clock.restart();
    // Entered as the program enters its handlers: a failure shows its message (printed here).
    Application->Dispatch(
        [&] { FmMain->ListView_EmpresaItemClickEx(FmMain->ListView_empresa, best, QPointF(), &button); });
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double clientCpu = ProcessCpuSeconds() - cpuBefore;
    const long long peak = PeakResidentBytes();

    qint64 bytes = 0;
    const QFileInfoList files = QDir(FmMain->SaveDialog1->selectedFiles().value(0)).entryInfoList(QDir::Files);
    for (const QFileInfo& f : files) bytes += f.size();
    std::printf("download: %lld files, %.2f MB in %.2f s: %.0f documents/s, %.2f MB/s\n",
                static_cast<long long>(files.size()), bytes / 1e6, seconds, files.size() / seconds,
                bytes / 1e6 / seconds);
    // The rest of the time the client waits for the server (a separate process).
    std::printf("client CPU during the download: %.2f s (user + system), %.2f s waiting\n", clientCpu,
                seconds > clientCpu ? seconds - clientCpu : 0.0);

    QTemporaryDir floorFolder;
    const QString cnpj = FmMain->ListView_empresa->Items()[best].Data(QStringLiteral("Text2"));
    const QString month = FmMain->DateEdit1->Date().toString(QStringLiteral("yyMM"));
    const FloorResult floor = MeasureFloor(server.databasePath(), cnpj, month, floorFolder.path());
    std::printf("floor: %d documents, %.2f MB of XML in %.2f s (SQLite read, one file each, one libxml2 parse)%s\n",
                floor.documents, floor.bytes / 1e6, floor.seconds,
                floor.parseErrors > 0 ? qPrintable(QStringLiteral(", %1 parse errors").arg(floor.parseErrors)) : "");
    if (floor.seconds > 0) std::printf("download / floor: %.2f (target 3.00 or less)\n", seconds / floor.seconds);
    const double xmlMB = floor.bytes / 1e6;
    std::printf("client peak RSS (VmHWM): %.1f MB (%.1f MB at the click) for %.1f MB of XML: %.2f x XML; "
                "target below 2.2 x XML + 150 MB = %.1f MB\n",
                peak / 1e6, residentBefore / 1e6, xmlMB, xmlMB > 0 ? peak / 1e6 / xmlMB : 0.0, 2.2 * xmlMB + 150);
    const CheckResult check =
        CheckFiles(server.databasePath(), cnpj, month, FmMain->SaveDialog1->selectedFiles().value(0));
    std::printf("files checked against the stored documents (CR LF, no final line break): %d checked, %d byte-exact, "
                "%d differ, %d missing%s\n",
                check.checked, check.checked - check.mismatches - check.missing, check.mismatches, check.missing,
                files.size() != check.checked ? qPrintable(QStringLiteral("; %1 files in the folder").arg(files.size()))
                                              : "");
    delete FmResumo;
    delete FmAtualizarSistema;
    delete FmNovaVersao;
    delete FmMain;
    return 0;
}
