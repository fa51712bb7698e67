/*
 * Generates the same demonstration rows for the five tables on every run: demoRowCount sets how
 * many, and DemoGenerator::record(i) picks a builder by table name. Each builder derives one seed
 * from the row index and a table number through mix. It then picks client, equipment, staff and
 * texts from fixed lists using different bit shifts of that seed, so the fields vary independently
 * yet repeat identically. dayOf spreads dates over the rows and typed writes them in varied user
 * styles. Fixed indices add gaps, odd values, repeated serial numbers and unfinished last rows.
 */
#include "demodata.h"

#include <QDate>
#include <QStringList>

namespace orvane::mkdb {
namespace {

// One customer, used by every builder; each field is a UTF-8 C string, and fax may be null.
struct Client {
    const char *name, *address, *postcode, *town, *phone, *fax, *contact;
};

// Fax null where the shop has none.
const Client kClients[] = {
    {"Boulangerie Le Fournil d'Anne", "12 rue de la Marne", "44000", "Nantes", "02 40 12 34 56", "02 40 12 34 57", "Mme Anne Guillou"},
    {"Crêperie Ty Breizh", "3 place du Bouffay", "44000", "Nantes", "02 40 47 21 08", nullptr, "M. Erwan Le Goff"},
    {"Librairie L'Encre Bleue", "28 rue Crébillon", "44000", "Nantes", "02 40 89 55 10", "02 40 89 55 11", "Mme Claire Marchand"},
    {"Fromagerie Mère Hélène", "7 quai de la Fosse", "44000", "Nantes", "02 40 73 18 42", nullptr, "Mme Hélène Rousseau"},
    {"Pharmacie de l'Erdre", "41 boulevard Michelet", "44300", "Nantes", "02 40 74 60 03", "02 40 74 60 04", "M. Thierry Bénard"},
    {"Quincaillerie Guérin & Fils", "15 route de Vannes", "44800", "Saint-Herblain", "02 40 94 27 70", "02 40 94 27 71", "M. Paul Guérin"},
    {"Office de tourisme de Clisson", "Place du Minage", "44190", "Clisson", "02 40 54 02 95", "02 40 54 07 77", "Mlle Sophie Ménard"},
    {"Café des Œuvres", "2 rue Kervégan", "44000", "Nantes", "02 40 48 13 66", nullptr, "M. Loïc Tanguy"},
    {"Épicerie fine « Le Panier Garni »", "54 rue du Calvaire", "44000", "Nantes", "02 40 35 81 29", "02 40 35 81 30", "Mme Françoise Hamon"},
    {"Boucherie Lebœuf", "9 rue Principale", "44120", "Vertou", "02 40 34 11 52", nullptr, "M. Jean-Yves Lebœuf"},
    {"Mairie de Rezé", "Place Jean-Baptiste Daviais", "44400", "Rezé", "02 40 84 43 00", "02 40 84 43 01", "M. Hervé Douaud (services techniques)"},
    {"Poissonnerie Côte d'Amour", "Marché couvert, place du Marché", "44500", "La Baule-Escoublac", "02 40 60 22 19", nullptr, "Mme Gaëlle Rio"},
    {"Hôtel-Restaurant Le Bon Accueil", "1 avenue de la Gare", "44150", "Ancenis", "02 40 83 05 48", "02 40 83 05 49", "M. Rémi Chesneau"},
    {"Garage Péan Automobiles", "ZA des Landes, rue des Forgerons", "44470", "Carquefou", "02 40 52 76 14", "02 40 52 76 15", "M. Stéphane Péan"},
    {"Tabac-Presse L'Étoile", "18 rue de Verdun", "44600", "Saint-Nazaire", "02 40 22 39 84", nullptr, "Mme Nadège Perrin"},
    {"Cave à vins Les Sarments", "6 rue Paul Bellamy", "44000", "Nantes", "02 40 20 63 37", "02 40 20 63 38", "M. Benoît Aubry"},
    {"Fleuriste Aux Quatre Saisons", "33 rue de Strasbourg", "44000", "Nantes", "02 40 47 90 12", nullptr, "Mme Maëlle Juhel"},
    {"Supérette Coop'Atlantique", "120 route de Clisson", "44115", "Basse-Goulaine", "02 40 03 57 21", "02 40 03 57 22", "M. Didier Praud"},
    {"Brasserie du Théâtre", "4 place Graslin", "44000", "Nantes", "02 40 69 35 46", "02 40 69 35 47", "M. Yannick Cornic"},
    {"Cordonnerie Ménard", "11 rue d'Orléans", "44000", "Nantes", "02 40 48 02 71", nullptr, "M. Joël Ménard"},
};

// serialPrefix starts serial numbers; product and version feed the call table, and model feeds the
// other tables.
struct Equipment {
    const char *model, *serialPrefix, *product, *version;
};

const Equipment kEquipment[] = {
    {"Caisse enregistreuse Kelvia K320", "K320", "Kelvia K320", "3.2"},
    {"Imprimante tickets Thermea TP-80", "TP80", "Thermea TP-80", "1.07"},
    {"Balance poids-prix Pesatec B15", "B15", "Pesatec B15", "2.0"},
    {"Terminal de paiement Monepay M5", "M5", "Monepay M5", "5.4.1"},
    {"Lecteur code-barres Scanex LS40", "LS40", "Scanex LS40", "1.2"},
    {"Tiroir-caisse Robusta T410", "T410", "Robusta T410", "-"},
    {"Afficheur client Visio AC2", "AC2", "Visio AC2", "1.0"},
    {"Écran tactile Kelvia TS15", "TS15", "Logiciel Caisse Pro", "V2004"},
};

const char *const kAuthors[] = {"gwenaelle", "yann", "soazig", "pmorvan", "Administrateur"};
const char *const kStaff[] = {"Yann", "Soazig", "Patrick M.", "Gwenaëlle", "Kévin (atelier)"};
const char *const kIssuers[] = {"Service commercial", "Agence de Nantes", "Hotline", "M. Le Goff (technicien)"};

// Several texts contain CRLF breaks, so multi-line fields are stored with Windows line endings.
const char *const kFaults[] = {
    "Écran qui reste noir à l'allumage.",
    "Le tiroir ne s'ouvre plus\r\naprès une coupure de courant.",
    "Impression pâle : tête thermique usée ?",
    "Touches 4 et 7 du clavier sans effet.",
    "Pesée fausse de 20 g au-delà de 5 kg.",
    "Ne lit plus les cartes sans contact ;\r\nle client parle d'un choc.",
    "Bourrage du papier à chaque ticket.",
    "Redémarre tout seul plusieurs fois par jour.",
};

const char *const kRepairs[] = {
    "Remplacement de la carte mère.\r\nTests sur 48 h : OK.",
    "Nettoyage de la tête et changement du rouleau d'entraînement.",
    "Recalibrage et plombage de la balance.",
    "Mise à jour du micrologiciel en version 2.14.",
    "Changement du câble d'alimentation et du fusible.",
    "Aucune panne constatée ; appareil rendu en l'état.",
    "Clavier remplacé (pièce sous garantie).",
};

const char *const kCallReasons[] = {
    "Le total du jour ne correspond pas\r\nau ticket Z imprimé.",
    "Comment passer la TVA de 19,6 % à 5,5 % sur un article ?",
    "Message « Erreur 42 » au démarrage.",
    "Les prix en euros s'affichent sans décimales.",
    "Le terminal ne se connecte plus à la banque depuis ce matin.",
    "Demande de formation pour une nouvelle vendeuse.",
    "Impossible d'imprimer le ticket de clôture.",
};

const char *const kCallAnswers[] = {
    "Clôture refaite par téléphone ;\r\nles compteurs sont justes.",
    "Paramétrage fait à distance, procédure envoyée par fax.",
    "Base réindexée, erreur disparue.",
    "Format d'affichage corrigé dans les options.",
    "Ligne téléphonique en dérangement : voir avec l'opérateur.",
    "Rendez-vous pris pour une formation sur place.",
};

const char *const kRentalReasons[] = {
    "Festival d'été : caisse supplémentaire pour la buvette.",
    "Marché de Noël\r\n(chalet n° 12).",
    "Remplacement pendant la réparation de la caisse du magasin.",
    "Braderie annuelle, deux jours.",
    "Salon du tourisme au parc des expositions.",
};

// Prices are free text in varied forms, not numbers.
const char *const kRentalPrices[] = {"45 € par jour", "150 € la semaine", "gracieux (client sous contrat)",
                                     "30 € par jour", "300 F la semaine (ancien tarif)"};

const char *const kSalePrices[] = {"1 290,00 €", "349,00 € HT", "2 150 €", "89,90 €", "615,50 € TTC", "4 200 F"};

// A null pointer becomes a null QString, which is how a client's missing fax reaches the record.
QString s(const char *text) { return text ? QString::fromUtf8(text) : QString(); }

// A small deterministic generator (same records on every run).
quint32 mix(quint32 a, quint32 b)
{
    // Combines a and b by multiplying, adding and shifting, then xor-shifts and multiplies again,
    // so neighbouring indices give unrelated seeds; quint32 arithmetic wraps modulo 2^32.
    quint32 h = a * 2654435761u ^ (b + 0x9E3779B9u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h;
}

template <typename T, std::size_t N>
const T &pick(const T (&list)[N], quint32 seed)
{
    // N is deduced from the array, so seed % N always lands inside the list. Callers shift the
    // seed to draw on other bits, for example seed for the client and seed >> 8 for the equipment.
    return list[seed % N];
}

// Date typed by a user: mostly dd/mm/yyyy, sometimes shorter forms.
QString typed(const QDate &d, int i)
{
    // The checks run in order and the first match wins: i=4 gives d/M/yy, i=7 gives dd/MM/yy, i=10
    // gives dd/MM/yyyy with a trailing space, and i=40 gives d/M/yy even though 40 % 11 is also 7.
    if (i % 9 == 4) return d.toString(QStringLiteral("d/M/yy"));
    if (i % 11 == 7) return d.toString(QStringLiteral("dd/MM/yy"));
    if (i % 13 == 10) return d.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ');
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QDate dayOf(int i, int count, int table)
{
    // Spread the records over about fourteen months from September 2003.
    const int span = 420;
    // Integer arithmetic: with 32 rows, row 31 lands 420 * 31 / 32 = 406 days in. The count guard
    // avoids a division by zero.
    int step = count > 0 ? span * i / count : 0;
    // Adds 0 to 4 days of jitter from mix, so rows close together may share days or swap order.
    return QDate(2003, 9, 1).addDays(step + int(mix(i, table) % 5));
}

QString serial(const Equipment &e, quint32 seed)
{
    // seed % 9000000 + 1000000 is always a seven-digit number from 1000000 to 9999999, so the
    // padding never adds a zero: prefix B15 with seed 9000005 gives B15-1000005.
    return QString::fromLatin1(e.serialPrefix) + QLatin1Char('-')
        + QString::number(1000000 + seed % 9000000).rightJustified(7, QLatin1Char('0'));
}

} // namespace

int demoRowCount(const TableInfo &table)
{
    // Any other table name, the sales table included, gets 30 rows.
    if (table.name == QLatin1String("orvane2001")) return 32;
    if (table.name == QLatin1String("tablep")) return 24;
    if (table.name == QLatin1String("appels")) return 36;
    if (table.name == QLatin1String("location")) return 20;
    return 30;
}

// Keeps only the table name and the row count; record() switches on the name at each call.
DemoGenerator::DemoGenerator(const TableInfo &table, int count) : table_(table.name), count_(count) {}

Record DemoGenerator::record(int i) const
{
    if (table_ == QLatin1String("orvane2001")) return returnRecord(i);
    if (table_ == QLatin1String("tablep")) return loanRecord(i);
    if (table_ == QLatin1String("appels")) return callRecord(i);
    if (table_ == QLatin1String("location")) return rentalRecord(i);
    // Any table not named above is built as the sales table.
    return saleRecord(i);
}

Record DemoGenerator::returnRecord(int i) const
{
    // The table number given to mix and dayOf keeps this table's seeds and dates apart from the
    // other tables' rows with the same index.
    const quint32 seed = mix(i, 1);
    const Client &c = pick(kClients, seed);
    const Equipment &e = pick(kEquipment, seed >> 8);
    const QDate accord = dayOf(i, count_, 1);
    // Reception comes 2 to 7 days after the agreement, and the return to the client 5 to 24 days
    // after reception, so the three dates stay in order.
    const QDate received = accord.addDays(2 + int(seed % 6));
    const QDate back = received.addDays(5 + int((seed >> 4) % 20));
    Record r;
    // Rows 6, 16, 26 and every tenth row on have neither issuer nor agreement number.
    r[QStringLiteral("emetteur")] = i % 10 == 6 ? QString() : s(pick(kIssuers, seed >> 3));
    // ACC-, the agreement year, then 100 + i padded to four digits: row 5 ends in -0105.
    r[QStringLiteral("naccord")] = i % 10 == 6 ? QString() : QStringLiteral("ACC-%1-%2").arg(accord.year()).arg(100 + i, 4, 10, QLatin1Char('0'));
    // The three dates use i, i + 1 and i + 2, so a row's dates do not all take the same typed
    // form.
    r[QStringLiteral("dateaccord")] = typed(accord, i);
    r[QStringLiteral("client")] = s(c.name);
    r[QStringLiteral("materiel")] = s(e.model);
    r[QStringLiteral("numserieretour")] = i == 12 ? QString() : serial(e, seed);
    r[QStringLiteral("motif")] = s(pick(kFaults, seed >> 5));
    r[QStringLiteral("daterecp")] = typed(received, i + 1);
    r[QStringLiteral("parquirecep")] = s(pick(kStaff, seed >> 6));
    r[QStringLiteral("dateretourclient")] = typed(back, i + 2);
    r[QStringLiteral("intervention")] = s(pick(kRepairs, seed >> 7));
    r[QStringLiteral("parquiinterv")] = s(pick(kStaff, seed >> 9));
    r[QStringLiteral("nomauteur")] = s(pick(kAuthors, seed >> 10));
    // The same scanner came back twice.
    if (i == 18 && count_ > 18) {
        // mix(3, 1) is row 3's seed, so row 18 gets row 3's client and, with row 3's override
        // below, the same scanner and serial.
        const quint32 first = mix(3, 1);
        r[QStringLiteral("client")] = s(pick(kClients, first).name);
        r[QStringLiteral("materiel")] = s(kEquipment[4].model);
        r[QStringLiteral("numserieretour")] = serial(kEquipment[4], first);
    }
    // Row 3 is forced to the scanner so that its serial, from the same seed, matches row 18's.
    if (i == 3) {
        r[QStringLiteral("materiel")] = s(kEquipment[4].model);
        r[QStringLiteral("numserieretour")] = serial(kEquipment[4], seed);
    }
    // The last ones are still at the workshop.
    if (i >= count_ - 4) {
        // With 32 rows this covers rows 28 to 31. Row 29 says en cours, the others have no return
        // date, and all four lack repair and repairer.
        r[QStringLiteral("dateretourclient")] = i == count_ - 3 ? QStringLiteral("en cours") : QString();
        r[QStringLiteral("intervention")] = QString();
        r[QStringLiteral("parquiinterv")] = QString();
        // The very last row has not even been received.
        if (i == count_ - 1) {
            r[QStringLiteral("daterecp")] = QString();
            r[QStringLiteral("parquirecep")] = QString();
        }
    }
    return r;
}

Record DemoGenerator::loanRecord(int i) const
{
    const quint32 seed = mix(i, 2);
    const Client &c = pick(kClients, seed);
    const Equipment &e = pick(kEquipment, seed >> 8);
    const QDate accord = dayOf(i, count_, 2);
    // Sent 1 to 3 days after the agreement.
    const QDate sent = accord.addDays(1 + int(seed % 3));
    Record r;
    r[QStringLiteral("emetteurp")] = s(pick(kIssuers, seed >> 3));
    r[QStringLiteral("naccordp")] = QStringLiteral("PRET-%1").arg(300 + i);
    // Row 9 has no agreement date.
    r[QStringLiteral("dateaccordp")] = i == 9 ? QString() : typed(accord, i);
    // Name, address, then postcode and town, on three lines separated by CRLF.
    r[QStringLiteral("clientp")] = s(c.name) + QStringLiteral("\r\n") + s(c.address) + QStringLiteral("\r\n")
        + s(c.postcode) + QLatin1Char(' ') + s(c.town);
    // 10 + i % 17 padded to three digits: row 0 gives P-010, row 20 gives P-013.
    r[QStringLiteral("materielp")] = QStringLiteral("%1 (matériel de prêt n° P-%2)").arg(s(e.model)).arg(10 + i % 17, 3, 10, QLatin1Char('0'));
    // The XOR gives the loaned unit a serial different from the one the plain seed would give.
    r[QStringLiteral("numseriepret")] = serial(e, seed ^ 0x5A5A);
    r[QStringLiteral("motifp")] = QStringLiteral("Prêt pendant la réparation de leur appareil :\r\n") + s(pick(kFaults, seed >> 5));
    r[QStringLiteral("parquip")] = s(pick(kStaff, seed >> 6));
    r[QStringLiteral("dateenvoip")] = typed(sent, i + 1);
    // Remainders 1 and 2 mean the item came back; 0 means a reminder and no return date.
    const bool back = (seed >> 11) % 3 != 0;
    r[QStringLiteral("retourmathsp")] = back ? QStringLiteral("Oui") : QStringLiteral("Non, relance faite");
    r[QStringLiteral("dateretourhsp")] = back ? typed(sent.addDays(3 + int(seed % 9)), i + 2) : QString();
    // Row 5's return date is a question mark, a text that is not a date.
    if (i == 5) r[QStringLiteral("dateretourhsp")] = QStringLiteral("?");
    // Installation is the day after sending, at 7, 8 or 9 h 30, chosen by seed % 3.
    r[QStringLiteral("rdzvp")] = QStringLiteral("Installation le %1 à %2 h 30,\r\navant l'ouverture du magasin.")
                                     .arg(sent.addDays(1).toString(QStringLiteral("dd/MM")))
                                     .arg(7 + int(seed % 3));
    r[QStringLiteral("nomauteurp")] = s(pick(kAuthors, seed >> 10));
    // The last three loans are open: row count - 2 says en cours, the other two have no send date,
    // and none has a return answer or date.
    if (i >= count_ - 3) {
        r[QStringLiteral("dateenvoip")] = i == count_ - 2 ? QStringLiteral("en cours") : QString();
        r[QStringLiteral("retourmathsp")] = QString();
        r[QStringLiteral("dateretourhsp")] = QString();
    }
    return r;
}

Record DemoGenerator::callRecord(int i) const
{
    const quint32 seed = mix(i, 3);
    const Client &c = pick(kClients, seed);
    const Equipment &e = pick(kEquipment, seed >> 8);
    const QDate called = dayOf(i, count_, 3);
    Record r;
    r[QStringLiteral("nomclientAp")] = s(c.name);
    r[QStringLiteral("adresseAp")] = i == 21 ? QString() : s(c.address);
    r[QStringLiteral("VilleAp")] = s(c.town);
    r[QStringLiteral("telephoneAp")] = s(c.phone);
    // Row 21 lacks both address and fax.
    r[QStringLiteral("faxAp")] = i == 21 ? QString() : s(c.fax);
    // Capped at 50 characters; left() returns a shorter contact whole.
    r[QStringLiteral("contactap")] = s(c.contact).left(50);
    r[QStringLiteral("produitAp")] = s(e.product);
    r[QStringLiteral("versionAp")] = s(e.version);
    // The second-to-last call has no call date.
    r[QStringLiteral("dateappelG")] = i == count_ - 2 ? QString() : typed(called, i);
    r[QStringLiteral("motifAppel")] = s(pick(kCallReasons, seed >> 5));
    r[QStringLiteral("destinataireAp")] = s(pick(kStaff, seed >> 6));
    // One seed in four, judged on the bits from 12 up, is resolved the same day; the others 1 to 4
    // days later.
    r[QStringLiteral("dateresolutiong")] = (seed >> 12) % 4 == 0 ? typed(called, i + 1) : typed(called.addDays(1 + int(seed % 4)), i + 1);
    // Row 16 holds a week number in place of a date.
    if (i == 16) r[QStringLiteral("dateresolutiong")] = QStringLiteral("semaine 12");
    r[QStringLiteral("resolutionAp")] = s(pick(kCallAnswers, seed >> 7));
    r[QStringLiteral("parquiresoluAp")] = s(pick(kStaff, seed >> 9));
    r[QStringLiteral("typemodeleAp")] = s(e.model);
    r[QStringLiteral("numdeserieAp")] = serial(e, seed);
    r[QStringLiteral("nomauteurg")] = s(pick(kAuthors, seed >> 10));
    // The last four calls are unresolved; only count - 3 says en cours.
    if (i >= count_ - 4) {
        r[QStringLiteral("dateresolutiong")] = i == count_ - 3 ? QStringLiteral("en cours") : QString();
        r[QStringLiteral("resolutionAp")] = QString();
        r[QStringLiteral("parquiresoluAp")] = QString();
    }
    return r;
}

Record DemoGenerator::rentalRecord(int i) const
{
    const quint32 seed = mix(i, 4);
    const Client &c = pick(kClients, seed);
    const Equipment &e = pick(kEquipment, seed >> 8);
    const QDate from = dayOf(i, count_, 4);
    // Row 7 is a one-day rental ending on its start day; the others last 1 to 10 days.
    const QDate to = i == 7 ? from : from.addDays(1 + int(seed % 10));
    Record r;
    r[QStringLiteral("nomloc")] = s(c.name);
    r[QStringLiteral("adresseloc")] = s(c.address);
    r[QStringLiteral("villeloc")] = s(c.town);
    r[QStringLiteral("telloc")] = s(c.phone);
    r[QStringLiteral("faxloc")] = s(c.fax);
    r[QStringLiteral("materielloc")] = s(e.model);
    r[QStringLiteral("snloc")] = serial(e, seed);
    r[QStringLiteral("motifloc")] = s(pick(kRentalReasons, seed >> 5));
    // The done-on date is the day after the rental ends.
    r[QStringLiteral("faitleloc")] = typed(to.addDays(1), i + 1);
    r[QStringLiteral("tarifloc")] = s(pick(kRentalPrices, seed >> 6));
    r[QStringLiteral("dureeduloc")] = typed(from, i);
    r[QStringLiteral("dureeauloc")] = typed(to, i + 2);
    r[QStringLiteral("userloc")] = s(pick(kAuthors, seed >> 10));
    // The same till rented for two festivals running.
    if ((i == 2 || i == 13) && count_ > 13) {
        // Rows 2 and 13 share the first equipment entry and one fixed serial; the guard above
        // makes sure both rows exist.
        r[QStringLiteral("materielloc")] = s(kEquipment[0].model);
        r[QStringLiteral("snloc")] = serial(kEquipment[0], 424242);
    }
    // Row 10 has text in place of a date; the checks below may override such values near the end.
    if (i == 10) r[QStringLiteral("faitleloc")] = QStringLiteral("à définir");
    if (i == count_ - 3) r[QStringLiteral("faitleloc")] = QStringLiteral("en cours");
    // The last two rows have no done-on date; the last one's end says en cours and the one before
    // is empty, while count - 3 keeps the en cours set above.
    if (i >= count_ - 2) {
        r[QStringLiteral("faitleloc")] = QString();
        r[QStringLiteral("dureeauloc")] = i == count_ - 1 ? QStringLiteral("en cours") : QString();
    }
    return r;
}

Record DemoGenerator::saleRecord(int i) const
{
    const quint32 seed = mix(i, 5);
    const Client &c = pick(kClients, seed);
    const Equipment &e = pick(kEquipment, seed >> 8);
    const QDate sold = dayOf(i, count_, 5);
    Record r;
    r[QStringLiteral("nomvente")] = s(c.name);
    r[QStringLiteral("adressevente")] = s(c.address);
    r[QStringLiteral("villevente")] = s(c.town);
    r[QStringLiteral("telvente")] = s(c.phone);
    r[QStringLiteral("faxvente")] = s(c.fax);
    r[QStringLiteral("matvendu")] = s(e.model);
    r[QStringLiteral("snvente")] = serial(e, seed);
    // Contract or not, typed in both cases and sometimes not at all.
    static const char *const flags[] = {"O", "N", "o", "O", "n", "O"};
    // i % 6 cycles through O, N, o, O, n, O, so yes and no appear in both cases; row 14 has no
    // flag.
    QString flag = s(flags[i % 6]);
    if (i == 14) flag = QString();
    r[QStringLiteral("maintenance")] = flag;
    // Case-insensitive, so o counts: positions 0, 2, 3 and 5 of each cycle get maintenance dates.
    if (flag.compare(QLatin1String("O"), Qt::CaseInsensitive) == 0) {
        r[QStringLiteral("datedebmaintenance")] = sold.toString(QStringLiteral("dd/MM/yyyy"));
        // The contract ends one day before the anniversary 1, 2 or 3 years on, set by i % 3. Rows
        // with i % 8 == 3 lack an end: row 0 runs a year less a day, row 3 has no end.
        r[QStringLiteral("finmaintenance")] =
            i % 8 == 3 ? QString() : sold.addYears(1 + i % 3).addDays(-1).toString(QStringLiteral("dd/MM/yyyy"));
    }
    // trimmed() drops typed's trailing space, and left(10) caps the text at the length of
    // dd/MM/yyyy.
    r[QStringLiteral("faitlevente")] = typed(sold, i).trimmed().left(10);
    r[QStringLiteral("tarifvente")] = s(pick(kSalePrices, seed >> 6));
    // Shipped 2 to 6 days after the sale, except row 11, dated two days before it.
    r[QStringLiteral("envoyele")] = sold.addDays(i == 11 ? -2 : 2 + int(seed % 5)).toString(QStringLiteral("dd/MM/yyyy"));
    r[QStringLiteral("uservente")] = s(pick(kAuthors, seed >> 10));
    // One scale sold new without a contract, then resold second-hand with one.
    if ((i == 4 || i == 22) && count_ > 22) {
        // Rows 4 and 22 share one scale serial. Row 4 has no contract and its maintenance dates
        // removed; row 22 has a two-year contract and a second-hand price. The guard keeps the
        // pair only when row 22 exists.
        r[QStringLiteral("matvendu")] = s(kEquipment[2].model);
        r[QStringLiteral("snvente")] = serial(kEquipment[2], 777001);
        r[QStringLiteral("maintenance")] = i == 4 ? QStringLiteral("N") : QStringLiteral("O");
        if (i == 4) {
            r.remove(QStringLiteral("datedebmaintenance"));
            r.remove(QStringLiteral("finmaintenance"));
        } else {
            r[QStringLiteral("datedebmaintenance")] = sold.toString(QStringLiteral("dd/MM/yyyy"));
            r[QStringLiteral("finmaintenance")] = sold.addYears(2).toString(QStringLiteral("dd/MM/yyyy"));
            r[QStringLiteral("tarifvente")] = QStringLiteral("350,00 € (occasion)");
        }
    }
    // Of the last three rows, count - 2 says en cours; count - 3 and count - 1 have no shipping
    // date.
    if (i >= count_ - 3) r[QStringLiteral("envoyele")] = i == count_ - 2 ? QStringLiteral("en cours") : QString();
    return r;
}

} // namespace orvane::mkdb
