#include "host/viewerbase.h"

#include <QDebug>
#include <QVBoxLayout>

ViewerBasePrivate::ViewerBasePrivate() : layout(new QVBoxLayout) {}

ViewerBasePrivate::~ViewerBasePrivate()
{
    delete layout;
}

ViewerBase::ViewerBase(QWidget *parent) : QWidget(parent), d(new ViewerBasePrivate)
{
    setLayout(d->layout);
    d->layout->setSpacing(0);
    d->layout->setContentsMargins(0, 0, 0, 0);
    connect(this, &ViewerBase::sigCommand, this, &ViewerBase::logElapsed);
}

ViewerBase::~ViewerBase()
{
    delete d;
}

const ViewOptions *ViewerBase::options() const
{
    return d->options;
}

void ViewerBase::logElapsed(int viewCommandType, const QVariant &data)
{
    bool isInt = false;
    if (viewCommandType != LoadState || data.toInt(&isInt) != LoadSucceeded || !isInt)
        return;
    const qint64 elapsedMs = (skimo::monotonicNanoseconds() - d->loadStart) / 1000000;
    qDebug() << "[wnd] [timer] elapsed:" << this << elapsedMs << "ms";
}
