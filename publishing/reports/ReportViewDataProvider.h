#pragma once
// The image store of one report: the pictures its HTML shows, each under an address of the
// "arbreportview" scheme. The generator fills it while it writes the page; the report view then
// only reads it. The two gender icons have fixed addresses and are drawn on request from the
// user's current gender symbols, never stored.
//
// Pictures are kept as PNG: the web view shows no TIFF. Stores read from archives may hold TIFF or
// other image data; servedDataForName converts what is not PNG when it is asked for.
//
// Archived as a keyed archive whose root object is the store with its dictionary under
// "dataObjects" (address → image bytes), the form saved reports keep.

#include "platform/foundation/KeyedArchiver.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QUrl>

#include <memory>

class Person;

class ReportViewDataProvider : public KeyedArchivable {
public:
    static QString scheme() { return QStringLiteral("arbreportview"); }
    static QString manGenderIconURL() { return QStringLiteral("arbreportview://manGenderIcon"); }
    static QString womanGenderIconURL() { return QStringLiteral("arbreportview://womanGenderIcon"); }
    static QString archiveClassName() { return QStringLiteral("ReportViewDataProvider"); }

    ReportViewDataProvider() = default;
    explicit ReportViewDataProvider(const QHash<QString, QByteArray> &dataObjects);
    ~ReportViewDataProvider() override;

    // Stores the image as PNG under a new "arbreportview://<unique identifier>" and answers that
    // address; a null image stores nothing and answers an empty address.
    QString addImage(const QImage &image);
    virtual QString genderIconURL(bool female) const;
    // Where a person's name links to; none in reports (empty).
    virtual QString urlLinkForPerson(const Person *person) const;

    // The bytes under exactly that address; the PNG of the gender symbol for the two icon
    // addresses; empty for anything else.
    QByteArray dataForName(const QString &name) const;
    // What the report view serves for a requested address: dataForName, as PNG. The host of a
    // parsed address has lost its case, so the icon addresses are also known in lower case.
    QByteArray servedDataForName(const QString &name) const;
    const QHash<QString, QByteArray> &dataObjects() const { return m_dataObjects; }

    // The keyed archive of the store; empty when it cannot be written.
    QByteArray providerAsData() const;
    // The store of an archive; nullptr for empty data or an archive that does not read as one.
    static std::shared_ptr<ReportViewDataProvider> providerFromData(const QByteArray &data);
    // The report as one file: the XML declaration, the HTML 4.01 Transitional document type and the
    // HTML with every picture of the scheme inlined as a Base64 data address of its PNG.
    QString htmlFileText(const QString &html) const;
    // Every src="arbreportview://…" replaced by the data address of what it shows (empty data for
    // an address the store does not hold); each distinct address is encoded once.
    QString htmlWithEmbeddedImages(const QString &html) const;

    // A plain store (never a subclass) with its own copy of the pictures.
    std::shared_ptr<ReportViewDataProvider> copy() const;

    // KeyedArchivable
    QStringList archiveClasses() const override;
    void encodeWithCoder(KeyedArchiver &coder) const override;

    // Registers the archive class with the keyed archives; called by providerFromData itself.
    static void registerArchiveClass();

private:
    QHash<QString, QByteArray> m_dataObjects;
};
