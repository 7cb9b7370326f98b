// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef REALISTICCARDS_H
#define REALISTICCARDS_H

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <random>

/**
 * Address book cards as users have them, for the benchmarks that read vCard files: about
 * 840 bytes each, vCard 3.0 and 4.0, Latin names with accents and 12 % CJK names, several
 * e-mail addresses and phone numbers, categories, 10 % with a photo and 10 % without UID.
 * Card @p number is always the same card; like GeneratedCards, every 33rd card is the
 * person of the card before it again (same name and e-mail, another phone).
 */
namespace RealisticCards
{
// One picture together with what either vCard version needs to announce it. The pointers refer to
// string literals, so nothing has to be freed.
struct Photo {
    const char *type3; ///< its TYPE in vCard 3.0
    const char *mime;  ///< its media type in a vCard 4.0 data: URI
    // One unbroken string, as adjacent literals join without line ends. card() passes it through
    // folded(), which cuts it into lines.
    const char *base64;
};

/** Three small pictures, made once by painting a portrait with QPainter: two JPEG, one PNG. */
inline const Photo &photo(int which)
{
    // A static array, so the reference handed out stays valid for the whole run and the pictures
    // are never built twice.
    static const Photo s_photos[] = {
        {"JPEG", "image/jpeg",
"/9j/4AAQSkZJRgABAQEAZABkAAD/2wBDAAoHBwgHBgoICAgLCgoLDhgQDg0NDh0VFhEYIx8lJCIfIiEmKzcvJik0KSEiMEExNDk7"
         "Pj4+JS5ESUM8SDc9Pjv/2wBDAQoLCw4NDhwQEBw7KCIoOzs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7"
         "Ozs7Ozs7Ozv/wAARCABIAEgDASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUF"
         "BAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVW"
         "V1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi"
         "4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAEC"
         "AxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJygpKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVm"
         "Z2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq"
         "8vP09fb3+Pn6/9oADAMBAAIRAxEAPwB5NMJznnGP1pGbpxTSa988fcQAKMDPUnkk9aACxwMdCeTikJq1ZabNffMMJGOC3rWVSpGn"
         "Hmk7I1hCU3aKuykTjPOc/pTeWIABJPAA71uyaFbxxlnldQoyWJAArKvtPls/mJ3xn+IDp9a56eLpVHyxZtUw1WCu0UiTuPI244GO"
         "aQmgmmE10GApI2nk7s8DHGKKYzFiSSSTySe9FIZpE0xmCjJz1xwM0pNMZvatSL3ZJbwtcXKQgnMjAfSu2trVI4lRAFVRgVyOjMq6"
         "nGzkAKGOT24rtIJNpzkYxwMV4eZTfOo9D2MvguRy6jZYAF6Vm3cCyIyOMqwwRWtNKGFZlyx3cAbcHJzzn/Oa8yN0ehKxxVxF5Esk"
         "TE7kbA44I9f5VXJAGB0q9rGBqMmPQfyrPJ4POMfrX01OfNBSfU+dnHlm4i8EMS4XAyAc/Nz0H8+fSimO5Y5OOgHAA6DFFUSabN04"
         "pnLEAAkngAd6RmwMk00kY960fkQTWdwba9jmJ+VTz/WuvjuBtBByK4Z3CgsxAA6k1LZ+LLK1UQTzMwBwrIuQB7//AFq83H0edKa3"
         "R6OCrcrcXsdo9w2QONuOTnnNU3dEQIgVEUYAHAAFZjeJNLdTK2oxHPJyTk/h1rHvfFVndBoLeUop6u6kbvYen415lOjKcuXY9CpV"
         "jGNxl7cefdySjJDNx9O1Vic0NJ5mGypGAAVAA4GO1N6//rr30lFWR4bbk7sUAucAjoTyQOgz3opjMCAAoGBgkZ5ooA0STk8jFVry"
         "8js4TJIcn+Fe5NTk1y+o3S3dxI+9vkYLGuONvOTnPXp27+3Lqz5UFOHMyO7vZbwlpXI5+VB90Cq7MzsWZizMckk5JNJTlUEMS4Xa"
         "MgHPzc9B/Pn0rhbu7s7kktEIACGJYDAyAc889B/ntQzFjk46AcDFK7mRgSFBAA+VQOgx2+nXvSKpY4GOhPJx0oAmt7qW2bKNx3U9"
         "DWzBcpcxB04PcehrBZgyqAiqVGCRn5uTyf5celT2EjpdoqAsZCF2qMk56cVpCfLo9jOcFJX6myTRSMyeWAFbfk5OeCOMcY+vf09O"
         "St3foYxcF8Sb+dv0ZeuHK28jDqEJH5VyLMzsWZizMckk5JNFFRX3RVBaMAMg8gY/WhmLHJx0A4GKKK5zpBVLHAx0J5OOlHpxRRQO"
         "2lwALEAAkngAUErsAAO7Jyc8Y7cfnRRQI2UbMSk91FFFFdRxH//Z"},
        {"JPEG", "image/jpeg",
         "/9j/4AAQSkZJRgABAQEAZABkAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAx"
         "NDQ0Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDBgNDRgyIRwhMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIy"
         "MjIyMjIyMjL/wAARCABAAEADASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUF"
         "BAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVW"
         "V1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi"
         "4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAEC"
         "AxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJygpKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVm"
         "Z2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq"
         "8vP09fb3+Pn6/9oADAMBAAIRAxEAPwDuidhVEVRGFxwcY6YAHp1pjNQzVCSFUKoAUDAA6CvmxtjZJNgZ3dVjC5JPGPUk+lMZqbNM"
         "sUbO5woGTWFc6ncPkofKQc546e9awg5bGlOlKekTZ53N85OTkA4G3joPy/WomasWPUriJv3p8xO+Rg1opKrp5iuWVzkcdO2P/wBd"
         "U6bQqlN09yR3yf8ACoWahmqF3ORwTnjjtQlcjY6CSQhlAQtk4JGPl46n+XHrUbNQzVFwA3zY78knPNZAZ+pOu2OFeB12gcYqssQK"
         "ZpdUbbPG3Yriq6SokQVflAwAoHGK6oL3UelQ+BEc0eThQSScADvTtNlI8yIngfMKhmlzRp2WmkIBPGKuSvEmulyM0CSCxLE5PA9K"
         "jZqGaoSSCfmJyeh7Vilc8/c6B32jJyeQOBmo2ahmqle30NlAZZnAHYZ5J9BWaVxxi5NRirsLy3FxbsoYB1+Zck8nPT9awGkdGKsC"
         "GHUGs6+8RXl0xETeRH2Cfe/E/wCFZouZizOZ2DY7k/N2rppxaWp7NDAVYx9528jfXJ2xxrgAYVVHStS3i8iHafvHk1xZuJiwbzXy"
         "OhB6Vft9cu42JnkacE5O85Y+pzVTTewYjL6rj7rv5HSksXwOQcAADnP+cVEzVFDdx3UQkibI7g9RTWYhmJZdmOmOR1zz+VZWbZ40"
         "ouLalpY6KSRUQsxwFySSeAK8+1XUH1G9aUk+WOI19BXYavKU0q5K9fLI/PiuD+QxqAreZuOTu4I4wAMdevfuOmOXRj1PYymkveqP"
         "0EZhhflAwMEjPPPU/wCe1JRTwPMwqhVIUkktjOMnuevbj271tpY9vYT72SSBgcDHXt2ptFO+9kkgYHAx17U2wLNvfSx3jXEsjyNI"
         "2ZCxyXz1JPc1vF8jIPFctW9byM9rGzEkleSe9RJXPEzaily1F6H/2Q=="},
        {"PNG", "image/png",
         "iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAMAAABEpIrGAAAC31BMVEXAQED7mlD6mVD4l0/2lk70lU7zlE3xk03vkkztkUvskEvq"
         "j0rojkrmjEnli0jjikjhiUffiEfeh0bchkXahUXYhETXg0TVgkPTgELRf0LQfkHOfUHMfEDKez/Jej/HeT6LuYnFeD52kjLDdz1h"
         "a9vCdjxMRITeiEjajFHYi1DYhUbAdDzfikraoXXYtJnXt57VtZzSr5PSmm/TgkU3HS2+czsi9tbfjE7cspPevqbfv6bevqXcu6PY"
         "uJ/Us5vPpofQgUe8cjvfsIziwqrlxa3mxq7kxa3ZuaDUs5rOoH0Nz3+7cTr4qCjelV/kxKzoybHrzLTszbXry7ToyLDjw6vdvaXR"
         "sJjKh1S5cDnhtZTtzrfy07vz1L3x0rrnx6/gwKjauqHTs5rMoYHjgdG3bznci07OWnrry7P32MH628T218Dw0LnpyrLVtJzOrZTF"
         "fUa1bjjblWH42sP93sfw0brqyrLcvKPEhVWZ08O0bTjamWmErGz01b7uz7fhwanbuqLNrJTEiVuybDfYlmTv0LjZuKDSsZnMq5LD"
         "hlhvhRWwazbVjlhaXr7nx7DPrpbJqI/Af06uaTbXtZvbu6PWtp3IpYu8dD5FN2fRnHPauaEwEBDRsJfIp47DkWutaDWrZzUb6bnO"
         "gUjPrJLSsZjTsprPrpXLqpHHpYq8dkKpZjTKj2PNrJMGwmLBiV+nZTPxmwvHjmPIpo3BimGmZDO6d0CAbEFSY0NBZ1B8hW6ck3tA"
         "Z1BOYULcdLSobDmkYzLHTV27eD9oaEMkW0YeWkYjW0ZeYkCjaTeiYjKZcUEsXUWSxqYqW0WEZDqgYTGEbkJ9n09wYTyfYDCNb0Ef"
         "WkZoePh2YDmdXjC2d0AmXEZTUaElW0WTYTWbXS9VZUQ+KkpJXD+ZXC64d0ApA/MfWkWQXTKYWy57a0EU3JyWWi1cZUP/tUVMWj2U"
         "WS1IYkQ+WkDqju6SWCxHYUTVZ5c8Wj+RVyv4gTDSAAAACXBIWXMAAA9hAAAPYQGoP6dpAAACKUlEQVQ4jWNgYGRiZmFlY+fg5OLm"
         "4eXjFxAUEhYRFROXkJSSlpGVk8eUV0CRV2RgYlbCo19RmQGL+SpI8qoMIHk1uLy6hqYWsn5VbQZk/Tq6evoGhkbGkiZweVMGiLwZ"
         "SN7cwtLK2sbWzt4BIe/IgGS/k7OLq5uztbuHp4ysF1TemwEm7yPo6+cfEBgUHBKqHxYO0+8dwYBwf2RwVHRMbGBcfEJiElA+GSyf"
         "wgCXT01Lj83IzMrOcbbJzcuH6k8pYID7v9AvKLqoOKOkNKQsN68cJF8BlK9kgIdPVUhOdU1WTG1wXb1dQyNUf2UTAzz8muNd02tb"
         "okrdrFrb2jsg8p1NXQzw8O8uq3MJ7un1i6836OufANXfNZEBHj/GkyZb1dXFW9ZPCWufOg0mP50BEX8zDGwT6mfOyp3dPmcuTH7e"
         "fAbBBbD4Xbho8RKPJWFLl81ZvgIuv5IBKf5XLWtf3b5szpo5axHy6xiA8uth8bth4xwg2LgJSX4zAyL9bNm6bfuOnTt37Nq9Zy9c"
         "fh8DWH6/tMyBg4cOw8GRo8eg8scZoPpPnDyMDE6dPgORP8sAkT93/jA6uACWv8gAlr90GUP+yuWrIPlrDCD56zeAIjfRldy6DZS/"
         "wwBy/10M/SBw7z5Q/gEDUP4h1IJHaCoeP7nz4CkDMHyeYTUACJ4/ePqCAZi+X8JFXqEqeP30xRsGYPp9i8uEdy/ef2AApt+PSGKf"
         "kBV8fvPhCwAgOpbT0bIDwAAAAABJRU5ErkJggg=="},
    };
    // Wraps round, so which = 4 gives the second picture; it must not be negative, as the
    // remainder would then index before the array.
    return s_photos[which % 3];
}

// A name in two spellings: text goes into the card as UTF-8, ascii into mail and web addresses
// without any escaping. Keep ascii to plain lower-case letters, as "Van der Berg" becomes
// "vanderberg" and "O'Brien" becomes "obrien".
struct Name {
    const char *text;
    const char *ascii; ///< for e-mail addresses
};

// 40 entries. card() divides the person's number by 40 before choosing a family name, so a change
// in the length of this list must be carried over to the divisors 40, 2000 and 100000 there.
const Name s_givenNames[] = {
    {"José", "jose"},       {"Zoë", "zoe"},         {"Søren", "soren"},   {"Björn", "bjorn"},     {"Łukasz", "lukasz"},
    {"Chloé", "chloe"},     {"Jürgen", "juergen"},  {"Mária", "maria"},   {"Inês", "ines"},       {"François", "francois"},
    {"Ana", "ana"},         {"Ömer", "omer"},       {"Åsa", "asa"},       {"Nuño", "nuno"},       {"Radek", "radek"},
    {"Emma", "emma"},       {"Oliver", "oliver"},   {"Sophie", "sophie"}, {"Liam", "liam"},       {"Hannah", "hannah"},
    {"Mateo", "mateo"},     {"Ewa", "ewa"},         {"Þóra", "thora"},    {"Dagný", "dagny"},     {"Michał", "michal"},
    {"Anaïs", "anais"},     {"Kateřina", "katerina"}, {"Niamh", "niamh"}, {"Giulia", "giulia"},   {"Tomás", "tomas"},
    {"Laura", "laura"},     {"Jan", "jan"},         {"Siobhán", "siobhan"}, {"Renée", "renee"},   {"Dávid", "david"},
    {"Mei", "mei"},         {"Elif", "elif"},       {"Noël", "noel"},     {"Agnès", "agnes"},     {"Henrik", "henrik"},
};
// 50 entries, used for both halves of a double name: 40 * 50 = 2000 and 2000 * 50 = 100000 are the
// divisors in card(). The text is written raw into the N line, where semicolons and commas
// separate parts, so no entry may contain either.
const Name s_familyNames[] = {
    {"Müller", "mueller"},      {"Łukasiewicz", "lukasiewicz"}, {"García", "garcia"},   {"Nørgaard", "norgaard"},
    {"Dvořák", "dvorak"},       {"O'Brien", "obrien"},          {"Schäfer", "schaefer"}, {"Côté", "cote"},
    {"Smith", "smith"},         {"Jensen", "jensen"},           {"Kowalski", "kowalski"}, {"Rossi", "rossi"},
    {"Novák", "novak"},         {"Öztürk", "ozturk"},           {"Ångström", "angstrom"}, {"Fernández", "fernandez"},
    {"Lefèvre", "lefevre"},     {"Weiß", "weiss"},              {"Þórsson", "thorsson"}, {"Żak", "zak"},
    {"Brown", "brown"},         {"Martin", "martin"},           {"Nowak", "nowak"},     {"Horváth", "horvath"},
    {"Popescu", "popescu"},     {"Johansson", "johansson"},     {"Pérez", "perez"},     {"Mäkinen", "makinen"},
    {"Dubois", "dubois"},       {"Ní Bhriain", "nibhriain"},    {"Şahin", "sahin"},     {"Costa", "costa"},
    {"Kovačević", "kovacevic"}, {"Larsen", "larsen"},           {"Wójcik", "wojcik"},   {"Gonçalves", "goncalves"},
    {"Bauer", "bauer"},         {"Ferreira", "ferreira"},       {"Hoffmann", "hoffmann"}, {"Van der Berg", "vanderberg"},
    {"Leclerc", "leclerc"},     {"Szabó", "szabo"},             {"Jović", "jovic"},     {"Čapek", "capek"},
    {"Romero", "romero"},       {"Eriksson", "eriksson"},       {"Moreau", "moreau"},   {"Zimmermann", "zimmermann"},
    {"Ruiz", "ruiz"},           {"Kristiansen", "kristiansen"},
};
// 10 entries, hence the division by 10 before the first given character is chosen.
const Name s_cjkFamilyNames[] = {
    {"王", "wang"}, {"李", "li"}, {"张", "zhang"}, {"刘", "liu"}, {"陈", "chen"},
    {"佐藤", "sato"}, {"鈴木", "suzuki"}, {"高橋", "takahashi"}, {"田中", "tanaka"}, {"金", "kim"},
};
// Given names of two characters, one from each list.
const char *const s_cjkGivenFirst[] = {"伟", "秀", "明", "志", "建", "晓", "俊", "美", "雅", "子", "大", "翔", "陽", "健",
                                       "春", "文", "海", "欣", "嘉", "智", "光", "新", "玉", "世", "永", "正", "宏", "丽", "静", "英"};
// 30 entries, like the list of first characters, hence the divisor 300 = 10 * 30 in card(). Each
// must be a single character of three bytes in UTF-8, because the nickname is cut from the end of
// the full name by bytes.
const char *const s_cjkGivenSecond[] = {"华", "英", "平", "强", "军", "红", "杰", "涛", "玲", "芳", "輔", "太", "菜", "一",
                                        "梅", "斌", "峰", "怡", "琪", "宇", "辉", "民", "兰", "昌", "安", "勇", "浩", "娟", "敏", "花"};
const char *const s_domains[] = {"example.org", "mail.example.com", "firma-beispiel.de", "exemple.fr", "przyklad.pl"};
// Written raw into a comma-separated line, so an entry must not contain a comma.
const char *const s_categories[] = {"Friends", "Work", "Family", "Football club", "Neighbours", "Conference 2019", "Suppliers"};
const char *const s_organisations[] = {"Nordlicht Logistik GmbH", "Café Étoile SARL", "Zielona Dolina sp. z o.o.",
                                       "Harbour Lane Consulting Ltd", "Estudio Añil S.L.", "東方貿易有限公司"};
const char *const s_titles[] = {"Projektleiterin", "Ingénieur d'études", "Account manager", "Kierownik zmiany", "Diseñadora"};
// Streets, cities and countries are parallel lists: card() picks from all three with the same
// value, so they must keep equal lengths and the same order, or a street would land in the wrong
// country.
const char *const s_streets[] = {"Hauptstraße", "Rue de la Paix", "ul. Świętokrzyska", "Calle Mayor", "Kongens Gade"};
const char *const s_cities[] = {"München", "Besançon", "Kraków", "Málaga", "Århus"};
const char *const s_countries[] = {"Germany", "France", "Poland", "Spain", "Denmark"};
const char *const s_notes[] = {"Met at the trade fair; prefers e-mail over calls.",
                               "Rückruf erst nach 14 Uhr, bitte.",
                               "Allergique aux noix — penser au dîner.",
                               "Has the spare key of the flat.",
                               "Zna świetną restaurację w centrum."};

// Takes the array by reference so that its length N comes from the type and follows any edit of a
// list. The remainder makes every value a valid index: 12 in a list of 5 gives entry 2.
template<typename T, size_t N>
const T &pick(const T (&items)[N], uint64_t value)
{
    // Equal values give equal positions in lists of equal length, which the postal address in
    // card() relies on.
    return items[value % N];
}

/** @p line folded to lines of 75 octets, as vCard wants them; @p line must be ASCII. */
inline QByteArray folded(const QByteArray &line)
{
    // A first line of 75 octets, or the whole text when it is no longer than that; the loop then
    // adds nothing.
    QByteArray text = line.left(75);
    // Steps by 74, not 75, since the space that marks a continuation counts towards its line. 200
    // octets become 75, 74 and 51. The cuts go by bytes, which would split a multi-byte character;
    // hence the demand for ASCII.
    for (int at = 75; at < line.size(); at += 74) {
        text += "\r\n " + line.mid(at, 74);
    }
    // The final line end is added here, so callers must not append another.
    return text + "\r\n";
}

/** The text of card @p number. */
inline QByteArray card(int number)
{
    // Card 32 becomes person 31 and card 65 person 64. Whatever is derived from person is shared
    // by the two cards of such a pair, whatever is derived from number differs or may differ.
    const int person = number % 33 == 32 ? number - 1 : number;
    // Two generators keep the pair's common data apart from each card's own. Both are seeded
    // afresh on every call, so cards can be made in any order. Each draw advances its generator:
    // adding, removing or moving one changes the values drawn after it.
    std::mt19937_64 personRandom(0x5eed0000u + uint64_t(person));
    std::mt19937_64 cardRandom(0xca4d0000u + uint64_t(number));
    const bool cjk = personRandom() % 100 < 12;
    // Drawn per card, so the two cards of one person may differ in version, in having a UID and in
    // having a photo.
    const bool version4 = cardRandom() % 100 < 60;
    const bool hasUid = cardRandom() % 100 >= 10;
    const bool hasPhoto = cardRandom() % 100 < 10;

    // Given and family names run through every combination before one repeats.
    const uint64_t p = uint64_t(person);
    QByteArray fn;
    QByteArray n;
    QByteArray mailName;
    if (cjk) {
        // The number is read as mixed digits: p % 10 is the family name, p / 10 and p / 300 choose
        // the given characters. Person 1234 takes entries 4, 3 and 4, which is 陈志军. The 10 * 30 *
        // 30 names start again after 9000 persons.
        const Name &family = pick(s_cjkFamilyNames, p);
        const QByteArray given = QByteArray(pick(s_cjkGivenFirst, p / 10)) + pick(s_cjkGivenSecond, p / 300);
        fn = family.text + given;
        // The brackets matter: without them the semicolon would be added to the pointer as a
        // number instead of being joined to the text.
        n = family.text + (';' + given) + ";;;";
        // Carries the whole person number, so mail names stay distinct even where the names
        // themselves start over.
        mailName = family.ascii + ('.' + QByteArray::number(qulonglong(p)));
    } else {
        // Person 12345, when not CJK, takes given name 12345 % 40 = 25, family name 308 % 50 = 8
        // and second name 6 + 7 = 13: Anaïs Smith-Öztürk. The 7 only shifts where the second list
        // starts.
        const Name &given = pick(s_givenNames, p);
        const Name &family = pick(s_familyNames, p / 40);
        const Name &second = pick(s_familyNames, p / 2000 + 7);
        // After 100000 persons the combinations are used up, so the round is appended to the name:
        // nothing below 100000, "2" for person 250000. The mail name gets the same digits.
        const QByteArray extra = p >= 100000 ? QByteArray::number(qulonglong(p / 100000)) : QByteArray();
        const QByteArray familyName = QByteArray(family.text) + '-' + second.text + extra;
        fn = QByteArray(given.text) + ' ' + familyName;
        n = familyName + ';' + given.text + ";;;";
        mailName = QByteArray(given.ascii) + '.' + family.ascii + '.' + second.ascii + extra;
    }
    // Two 64-bit draws as 32 hex digits. The padding keeps leading zeros, without which the fixed
    // offsets used for the UUID would slip. Drawn even for a card without UID, so that the later
    // photo choice does not depend on it.
    const QByteArray uid = QByteArray::number(qulonglong(cardRandom()), 16).rightJustified(16, '0')
        + QByteArray::number(qulonglong(cardRandom()), 16).rightJustified(16, '0');
    // Seven digits for any card number from 0 up: card 12345 gets 1012345. It follows the card and
    // not the person, which gives the second card of a pair another phone.
    const QByteArray phone = QByteArray::number(qulonglong(1000000 + number % 9000000));

    QByteArray text = "BEGIN:VCARD\r\nVERSION:" + QByteArray(version4 ? "4.0" : "3.0") + "\r\nPRODID:-//Export//EN\r\n";
    if (hasUid) {
        // Digits 12 and 16 of the 32 are dropped in favour of a fixed 4 and 8, the version and
        // variant marks of a random UUID. The vCard 3.0 branch writes all 32 digits as they are.
        const QByteArray uuid = uid.left(8) + '-' + uid.mid(8, 4) + "-4" + uid.mid(13, 3) + "-8" + uid.mid(17, 3) + '-' + uid.right(12);
        text += (version4 ? QByteArray("UID:urn:uuid:" + uuid) : QByteArray("UID:" + uid)) + "\r\n";
    }
    text += "FN:" + fn + "\r\nN:" + n + "\r\n";
    // The mail name and the domain both come from the person, so a pair shares its addresses, the
    // link between two cards whose phones differ.
    text += (version4 ? "EMAIL;TYPE=work:" : "EMAIL;TYPE=INTERNET,WORK:") + mailName + '@' + pick(s_domains, personRandom()) + "\r\n";
    text += (version4 ? "EMAIL;TYPE=home:" : "EMAIL;TYPE=INTERNET,HOME:") + mailName + QByteArray::number(person % 97) + "@example.net\r\n";
    text += (version4 ? "TEL;TYPE=cell:+49 151 " : "TEL;TYPE=CELL:+49 151 ") + phone + "\r\n";
    text += (version4 ? "TEL;TYPE=work,voice:+33 1 42 " : "TEL;TYPE=WORK,VOICE:+33 1 42 ") + phone.right(6) + "\r\n";
    // Nothing is drawn inside this block, so skipping it leaves the person's remaining values
    // unchanged.
    if (personRandom() % 2) {
        text += (version4 ? "TEL;TYPE=home:+34 952 " : "TEL;TYPE=HOME:+34 952 ") + phone.right(6) + "\r\n";
        // For CJK, the last three bytes of the full name are its last character, so 陈志军 becomes
        // 小军. For other names it is the part before the first space, the given name.
        text += "NICKNAME:" + QByteArray(cjk ? "小" : "") + (cjk ? fn.right(3) : fn.left(fn.indexOf(' '))) + "\r\n";
    }
    text += "URL:https://www." + QByteArray(pick(s_domains, personRandom())) + "/people/" + mailName + "\r\n";
    text += "ORG:" + QByteArray(pick(s_organisations, personRandom())) + "\r\nTITLE:" + pick(s_titles, personRandom()) + "\r\n";
    // One draw serves the whole address so that its parts fit together. A value of 1234 picks
    // entry 4 of each list, house number 155 and postal code 11234.
    const uint64_t place = personRandom();
    text += (version4 ? "ADR;TYPE=home:;;" : "ADR;TYPE=HOME:;;") + QByteArray(pick(s_streets, place)) + ' ' + QByteArray::number(int(place % 180) + 1)
        + ';' + pick(s_cities, place) + ";;" + QByteArray::number(int(10000 + place % 89999)) + ';' + pick(s_countries, place) + "\r\n";
    // Years run from 1950 to 2004. Days stop at 28 so that the date exists in every month, and
    // padding keeps month and day at two digits.
    text += "BDAY:" + QByteArray::number(1950 + int(personRandom() % 55)) + '-' + QByteArray::number(int(1 + personRandom() % 12)).rightJustified(2, '0')
        + '-' + QByteArray::number(int(1 + personRandom() % 28)).rightJustified(2, '0') + "\r\n";
    text += "CATEGORIES:" + QByteArray(pick(s_categories, personRandom())) + ',' + pick(s_categories, personRandom() + 3) + "\r\n";
    text += "NOTE:" + QByteArray(pick(s_notes, personRandom())) + "\r\n";
    if (hasPhoto) {
        // The last use of cardRandom, so this draw, made only for cards with a photo, shifts no
        // other value.
        const Photo &picture = photo(int(cardRandom() % 3));
        const QByteArray data = picture.base64;
        // The one line that is folded; it is pure ASCII, as folded() demands, while the other
        // lines may hold accents or CJK text. Version 4.0 takes a data: URI, 3.0 names encoding
        // and type as parameters.
        text += folded(version4 ? QByteArray("PHOTO:data:" + QByteArray(picture.mime) + ";base64," + data)
                                : QByteArray("PHOTO;ENCODING=b;TYPE=" + QByteArray(picture.type3) + ':' + data));
    }
    // Years 2010 to 2024, taken from the card number, so the two cards of a pair bear different
    // revisions.
    text += "REV:20" + QByteArray::number(10 + number % 15) + "0612T081500Z\r\nEND:VCARD\r\n";
    return text;
}

/** Whether LUMO_BENCH_REALISTIC_CARDS=1 asks the benchmarks of the applications for these cards instead of their tiny ones. */
inline bool wanted()
{
    // Any whole number other than 0 counts as yes; an unset variable or one that is not a number
    // reads as 0.
    return qEnvironmentVariableIntValue("LUMO_BENCH_REALISTIC_CARDS") != 0;
}

/** Writes card @p number to @p path (its folder must exist); false when it cannot. */
inline bool write(const QString &path, int number)
{
    QFile file(path);
    const QByteArray text = card(number);
    // Opens first, so a failed open skips the write. An existing file is replaced, and a count
    // short of the full text is reported as failure.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}
}

#endif
