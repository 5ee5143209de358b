// The printouts of product tracking: one product's items ("Client Tracking
// Report"), the all-clients list ("Tracking Report") and the tracking types
// ("Product Tracking Report"). Each previews, or writes a PDF file when one
// is named.
#pragma once

#include <QString>
#include <QStringList>

class TDataSet;

void PrintClientTracking(TDataSet& items, const QString& searchName, const QString& number,
                         const QString& pdfFile = QString());
// `choices`: the "Category: ", "Filter: ", "Order: " and "Agent/Rep.: " lines.
void PrintTrackingList(TDataSet& items, const QStringList& choices, const QString& pdfFile = QString());
void PrintTrackingTypes(TDataSet& types, const QString& pdfFile = QString());
