// Abstract list of text lines, the shape every line container of the
// program shares (a plain string list, a memo's lines). Concrete lists
// supply storage through the six primitives; everything else is built on
// them here, so all lists behave alike.
#pragma once

#include <QString>

#include "SysUtils.h"

// An index outside the list, or another misuse of a line list.
class EStringListError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be opened, created, read or written.
class EFileStreamError : public Exception {
public:
    using Exception::Exception;
};

class TStrings {
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;
    virtual ~TStrings() = default;

    // Storage primitives. Indexes count from 0; an index outside the list
    // raises EStringListError.
    virtual int Count() const = 0;
    // Count() == 0, answered without counting where a list can.
    virtual bool IsEmpty() const { return Count() == 0; }
    virtual QString Strings(int index) const = 0;
    virtual void setString(int index, const QString& line) = 0;
    virtual void Insert(int index, const QString& line) = 0;  // index may equal Count()
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    // Appends a line; returns its index.
    int Add(const QString& line);
    // Index of the first line equal to `line` (exact, case-sensitive), or -1.
    int IndexOf(const QString& line) const;

    // Name/value lines "name=value", split at the first "=".
    // Names(i) is the text before the first "=" (empty when there is none);
    // ValueFromIndex(i) the text after it (empty when there is none).
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    // Index of the first line that has an "=" and whose name equals `name`
    // ignoring letter case (QString::compare with Qt::CaseInsensitive, which
    // also folds accented letters), or -1.
    int IndexOfName(const QString& name) const;

    // Update bracket. Brackets nest; the list reports its change state to
    // its owner only when the outermost bracket opens and closes, so that a
    // batch of changes reaches the owner once.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    // Every line followed by CR LF ("" for an empty list).
    QString Text() const;
    // The lines joined by CR LF, with no break after the last line.
    virtual QString JoinedLines() const;
    // Replaces the lines with those of `text`, split at CR LF, a lone CR or a
    // lone LF; a break at the very end does not start another line.
    virtual void setText(const QString& text);

    // Writes the lines joined by CR LF with no break after the last line, one
    // byte per character (Latin-1; characters outside it become '?'), no BOM.
    // Raises EFileStreamError when the file cannot be created or written; a
    // file that could not be written whole is removed, and the message names
    // the system's reason (a full disk, for one).
    void SaveToFile(const QString& fileName) const;
    // Replaces the lines with the file's bytes, each taken as one Latin-1
    // character, split into lines as setText does. Raises EFileStreamError
    // when the file cannot be opened or read.
    void LoadFromFile(const QString& fileName);

protected:
    // Told `true` when the outermost update bracket opens and `false` when it
    // closes.
    virtual void SetUpdateState(bool updating) {}
    // Raises EStringListError for an index outside [0, limit).
    static void CheckIndex(int index, int limit);

private:
    int updateCount_ = 0;
};
