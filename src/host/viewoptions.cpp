#include "host/viewoptions.h"

ViewOptions::ViewOptions() : d(new ViewOptionsPrivate) {}

ViewOptions::~ViewOptions()
{
    delete d;
}

QString ViewOptions::path() const
{
    return d ? d->path : QString();
}

int ViewOptions::theme() const
{
    return d ? d->theme : 0;
}

double ViewOptions::dpr() const
{
    return d ? d->dpr : 1.0;
}

QVariant ViewOptions::property(const QString &key, const QVariant &defaultValue) const
{
    return d ? d->properties.value(key, defaultValue) : defaultValue;
}
