// What the product reports share: the setup choices they offer and their
// first heading line.
#pragma once

class QString;
class TReportSystem;
class TReportWriter;

// The setup dialog offers copies, collation, duplex, preview or printer and
// the printer and preview setups (not a file); the preview opens maximized
// at 100%.
void OfferProductReportSetup(TReportSystem& report);

// At the top of the page, in 14 point Arial bold: today's date at the left,
// the title centred and the page number at the right. The font stays set.
void PrintDatedTitleLine(TReportWriter& w, const QString& title);
