#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

// A framed group of exclusive choices with one item index (-1: none chosen).
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString &caption, const QStringList &items, QWidget *parent = nullptr);

    int count() const { return m_count; }
    int itemIndex() const;
    // An index outside -1 .. count() - 1 is limited to that range.
    void setItemIndex(int index);

signals:
    void itemIndexChanged(int index);

private:
    QButtonGroup *m_group;
    int m_count;
};
