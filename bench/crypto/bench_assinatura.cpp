// Signs a 990-item NF-e with XmlSigner (in process) and with the xmlsec1
// command line (one process per signing, template in the document), with the
// same key, and prints time per signing and peak memory of each.
#include "platform/crypto/CertStore.h"
#include "platform/crypto/XmlSigner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// Times the same signature made in process and by xmlsec1, then checks that the two agree. main
// builds the document in a temporary folder and runs the XmlSigner loop; the first signed output,
// with its computed values emptied, becomes the template for the xmlsec1 loop, so the loops cannot
// change places. runChild brings back the exit code and peak memory of each xmlsec1 run, and stats
// reduces both lists of times. The exit code is 0 when the signature values match, 2 when they
// differ and 1 when input, key or a signing fails.
extern char **environ;

namespace {

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Opening truncates what was there, and a short write counts as failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The small fixture with its one item repeated up to `items`.
QByteArray bigNfe(int items)
{
    const QByteArray base = readFile(QStringLiteral(VO_BENCH_NFE));
    const qsizetype from = base.indexOf("<det nItem=\"1\">");
    // The 6 is the length of the closing tag, so `to` points just past it and the copied item
    // keeps its end. The item numbered 1 must be the first one in the fixture.
    const qsizetype to = base.indexOf("</det>") + 6;
    const QByteArray det = base.mid(from, to - from);
    QByteArray dets;
    for (int i = 1; i <= items; ++i) {
        QByteArray d = det;
        // Only the number differs between copies: the seventh gets nItem="7" and keeps product and
        // values.
        d.replace("nItem=\"1\"", "nItem=\"" + QByteArray::number(i) + "\"");
        dets += d;
    }
    return base.left(from) + dets + base.mid(to);
}

// The kernel's figure is a high-water mark that never falls, so the difference between two
// readings shows only growth beyond the earlier peak.
long maxRssKb(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

struct Stats {
    double median = 0, mean = 0, min = 0;
};

// Takes its own copy because it sorts. The list must not be empty. For an even count the median is
// the upper of the two middle values: with 20 times it is index 10, the eleventh smallest.
Stats stats(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    Stats s;
    s.min = ms.front();
    s.median = ms[ms.size() / 2];
    for (double v : ms)
        s.mean += v;
    s.mean /= double(ms.size());
    return s;
}

// Runs a program and returns its exit code. A spawned child inherits the
// parent's memory high-water mark in its rusage, so its peak RSS is taken by
// GNU time, whose own child starts small.
int runChild(const std::vector<QByteArray> &command, const QString &rssFile, long &rssKb)
{
    const bool measured = QFile::exists(QStringLiteral("/usr/bin/time"));
    std::vector<QByteArray> args;
    // GNU time writes the peak resident size in kB to rssFile and passes on the exit code of the
    // command, so a failed xmlsec1 is still seen by the caller.
    if (measured)
        args = {"/usr/bin/time", "-f", "%M", "-o", QFile::encodeName(rssFile)};
    args.insert(args.end(), command.begin(), command.end());
    // These pointers refer to the bytes held in args, so args must stay unchanged until the spawn;
    // the closing null marks the end of the list for posix_spawnp.
    std::vector<char *> argv;
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Output and errors of the child are discarded; the memory figure survives because it goes to
    // a file.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The p variant searches PATH, which xmlsec1 needs when it is started without GNU time. Errors
    // come back as the return value, not through errno.
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    rssKb = measured ? readFile(rssFile).trimmed().toLong() : -1; // -1: GNU time missing
    // A child ended by a signal has no exit code and is reported as -1, like a failed spawn.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QByteArray signatureValue(const QByteArray &doc)
{
    // Line breaks inside the Base64 text are removed after the match, so wrapped and unwrapped
    // values compare equal.
    static const QRegularExpression re(QStringLiteral("<SignatureValue>([^<]*)</SignatureValue>"));
    return re.match(QString::fromLatin1(doc)).captured(1).remove(QLatin1Char('\n')).toLatin1();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // At least one run is forced, even for an argument that is not a number, because stats needs a
    // value.
    const int iterations = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const QString certs = QStringLiteral(VO_BENCH_CERTS_DIR);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("nfe-990.xml"));
    const QByteArray doc = bigNfe(990);
    if (!writeFile(input, doc)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(input));
        return 1;
    }
    std::printf("document: 990 items, %lld bytes; %d signings each\n", static_cast<long long>(doc.size()), iterations);

    CertStore store(certs + QStringLiteral("/p12"));
    // The key is looked up by file name so that it is the one xmlsec1 gets by path below; another
    // key would give another signature.
    int position = -1;
    for (int i = 0; i < store.count(); ++i)
        if (store.info(i).fileName == QStringLiteral("empresa-a.pfx"))
            position = i;
    QString error;
    const auto key = store.material(position, &error);
    if (!key) {
        std::fprintf(stderr, "no key: %s\n", qPrintable(error));
        return 1;
    }

    // XmlSigner: read, parse, select, sign, serialise, write, as the signing entry does.
    const long rssBefore = maxRssKb(RUSAGE_SELF);
    std::vector<double> ours;
    QByteArray ourBytes;
    const QString ourOut = dir.filePath(QStringLiteral("ours.xml"));
    const SignedElementKind nfe{QByteArray("NFe"), QByteArray("infNFe"),
                                QByteArray("http://www.portalfiscal.inf.br/nfe"), QStringLiteral("NFe[0-9]{44}")};
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer t;
        t.start();
        XmlSigner s;
        // The steps depend on each other in this order, and the first failure skips the rest,
        // leaving its message in s.
        if (!s.load(input) || !s.selectElement({nfe}) || !s.sign(*key) || !s.save(ourOut)) {
            std::fprintf(stderr, "XmlSigner: %s\n", qPrintable(s.error()));
            return 1;
        }
        ours.push_back(double(t.nsecsElapsed()) / 1e6);
        // Read back after the time is stored, so this copy costs the measurement nothing.
        if (i == 0)
            ourBytes = readFile(ourOut);
    }
    // Taken before the template work below, whose text copies could raise the peak of this
    // process.
    const long rssAfter = maxRssKb(RUSAGE_SELF);

    // xmlsec1: the same signature template in the document, the same PKCS#12 file.
    QString tmpl = QString::fromUtf8(ourBytes);
    // xmlsec1 fills in these elements when it signs; the rest of the signature stays, so both
    // sides sign with the same structure.
    for (const char *e : {"DigestValue", "SignatureValue", "X509Certificate"}) {
        const QString name = QLatin1String(e);
        tmpl.replace(QRegularExpression(QStringLiteral("<%1>[^<]*</%1>").arg(name)),
                     QStringLiteral("<%1></%1>").arg(name));
    }
    const QString tmplPath = dir.filePath(QStringLiteral("template.xml"));
    const QString theirOut = dir.filePath(QStringLiteral("xmlsec1.xml"));
    writeFile(tmplPath, tmpl.toUtf8());
    // The id-attr option declares Id of infNFe as an XML ID; without it a reference to that
    // element by its Id does not resolve.
    const std::vector<QByteArray> cmd{"xmlsec1",
                                      "--sign",
                                      "--pkcs12",
                                      QFile::encodeName(certs + QStringLiteral("/p12/empresa-a.pfx")),
                                      "--pwd",
                                      "",
                                      "--id-attr:Id",
                                      "http://www.portalfiscal.inf.br/nfe:infNFe",
                                      "--output",
                                      QFile::encodeName(theirOut),
                                      QFile::encodeName(tmplPath)};
    std::vector<double> theirs;
    long theirRss = 0;
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer t;
        t.start();
        long rss = 0;
        // The time covers process start, reading the key and document, signing and writing, plus
        // the start of GNU time where it is present.
        if (runChild(cmd, dir.filePath(QStringLiteral("rss.txt")), rss) != 0) {
            std::fprintf(stderr, "xmlsec1 --sign failed (is xmlsec1 installed?)\n");
            return 1;
        }
        theirs.push_back(double(t.nsecsElapsed()) / 1e6);
        theirRss = std::max(theirRss, rss);
    }
    // Each xmlsec1 run overwrites its output, so this compares the first XmlSigner result with the
    // last one of xmlsec1.
    const bool same = signatureValue(ourBytes) == signatureValue(readFile(theirOut));

    const Stats a = stats(ours), b = stats(theirs);
    std::printf("%-22s %10s %10s %10s %14s\n", "", "median ms", "mean ms", "min ms", "peak RSS kB");
    std::printf("%-22s %10.2f %10.2f %10.2f %14ld  (process peak; +%ld kB over start)\n", "XmlSigner (in process)",
                a.median, a.mean, a.min, rssAfter, rssAfter - rssBefore);
    std::printf("%-22s %10.2f %10.2f %10.2f %14ld  (per process, start-up included; -1: no /usr/bin/time)\n",
                "xmlsec1 --sign", b.median, b.mean, b.min, theirRss);
    std::printf("same SignatureValue as xmlsec1: %s\n", same ? "yes" : "NO");
    return same ? 0 : 2;
}
