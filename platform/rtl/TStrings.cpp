/*
 * Builds the shared line-list behaviour only on the virtual primitives, so Add, the searches, text
 * conversion and file input and output work the same for any concrete list and pass through its
 * index checks and change reports. BeginUpdate and EndUpdate count nesting and tell the list only
 * at the outermost level; setText wraps its Clear and Adds in such a bracket.
 */
#include "TStrings.h"

#include <QFile>

int TStrings::Add(const QString& line) {
    // Adding at Count() goes through Insert, so the list's index check and change report apply.
    const int index = Count();
    Insert(index, line);
    return index;
}

int TStrings::IndexOf(const QString& line) const {
    const int n = Count();
    for (int i = 0; i < n; ++i)
        if (Strings(i) == line) return i;
    return -1;
}

QString TStrings::Names(int index) const {
    const QString line = Strings(index);
    const qsizetype pos = line.indexOf(QLatin1Char('='));
    return pos < 0 ? QString() : line.left(pos);
}

QString TStrings::ValueFromIndex(int index) const {
    const QString line = Strings(index);
    const qsizetype pos = line.indexOf(QLatin1Char('='));
    return pos < 0 ? QString() : line.mid(pos + 1);
}

int TStrings::IndexOfName(const QString& name) const {
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        const QString line = Strings(i);
        const qsizetype pos = line.indexOf(QLatin1Char('='));
        // Only the text before the first '=' is compared; a line "=x" matches an empty name.
        if (pos >= 0 && QStringView(line).left(pos).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

void TStrings::BeginUpdate() {
    // Post-increment: only the step from 0 to 1 opens the bracket.
    if (updateCount_++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    if (updateCount_ == 0) return;  // unbalanced: nothing to close
    if (--updateCount_ == 0) SetUpdateState(false);
}

QString TStrings::Text() const {
    QString text;
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        text += Strings(i);
        text += QLatin1String("\r\n");
    }
    return text;
}

void TStrings::setText(const QString& text) {
    // The bracket makes Clear and all the Adds report as one change; the catch closes it before
    // the exception moves on.
    BeginUpdate();
    try {
        Clear();
        qsizetype start = 0;
        const qsizetype n = text.size();
        while (start < n) {
            // "a\r\nb\n" gives "a" and "b"; "a\r\rb" gives "a", "" and "b".
            qsizetype end = start;
            while (end < n && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n')) ++end;
            Add(text.mid(start, end - start));
            if (end < n) {
                const bool cr = text.at(end) == QLatin1Char('\r');
                ++end;
                if (cr && end < n && text.at(end) == QLatin1Char('\n')) ++end;  // CR LF is one break
            }
            start = end;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

QString TStrings::JoinedLines() const {
    QString joined;
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        if (i > 0) joined += QLatin1String("\r\n");
        joined += Strings(i);
    }
    return joined;
}

void TStrings::SaveToFile(const QString& fileName) const {
    const QByteArray bytes = JoinedLines().toLatin1();
    // Unbuffered, so that every write reaches the system and a failure is
    // known at the write that hit it.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw EFileStreamError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    qint64 done = 0;
    // write may take fewer bytes than asked, so the loop resumes from the first byte not yet
    // written.
    while (done < bytes.size()) {
        // A short write (a disk that fills up on the way) names no cause; the
        // write of the rest then fails with the system's own reason.
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            const QString reason = file.errorString();
            // No half-written file is left behind to pass for a whole one.
            file.close();
            file.remove();
            throw EFileStreamError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, reason));
        }
        done += written;
    }
}

void TStrings::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileStreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    // A failed read is detected through the file's error state rather than through the returned
    // bytes.
    if (file.error() != QFileDevice::NoError)
        throw EFileStreamError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    // Latin-1 maps each byte to the character of the same code, so any byte sequence loads.
    setText(QString::fromLatin1(bytes));
}

void TStrings::CheckIndex(int index, int limit) {
    if (index < 0 || index >= limit)
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}
