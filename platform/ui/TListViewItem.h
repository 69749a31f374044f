// One row of a list view: text values stored under names ("Text1", ...).
// The row's text objects draw the values stored under their names.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

class TListViewItems;

class TListViewItem {
public:
    TListViewItem(const TListViewItem&) = delete;
    TListViewItem& operator=(const TListViewItem&) = delete;

    // The value stored under `name`; empty when none was stored.
    QString Data(const QString& name) const;
    // Stores `text` under `name`, replacing an earlier value.
    void setData(const QString& name, const QString& text);

    // Position of the row among all rows of its list.
    int Index() const { return index_; }

    // True when any value of the row contains `filter`, ignoring letter case;
    // every row matches an empty filter.
    bool Matches(const QString& filter) const;

private:
    friend class TListViewItems;
    TListViewItem(TListViewItems& owner, int index) : owner_(owner), index_(index) {}

    TListViewItems& owner_;
    int index_;
    QList<QPair<QString, QString>> values_;  // in the order the names were first set
};
