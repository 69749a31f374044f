// A plain, unsorted list of text lines held in memory.
#pragma once

#include <QStringList>
#include <functional>

#include "TStrings.h"

class TStringList : public TStrings {
public:
    TStringList() = default;

    int Count() const override;
    QString Strings(int index) const override;
    void setString(int index, const QString& line) override;
    void Insert(int index, const QString& line) override;
    void Delete(int index) override;
    void Clear() override;

    // Called after every change made outside an update bracket, and once when
    // the outermost bracket closes if anything changed inside it.
    std::function<void()> OnChange;

protected:
    void SetUpdateState(bool updating) override;

private:
    void Changed();

    QStringList lines_;
    bool changedWhileUpdating_ = false;
};
