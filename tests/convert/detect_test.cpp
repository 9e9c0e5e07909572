// Detection over small files of each dialect: the options it proposes, and
// files that read two ways saying so.
#include <gtest/gtest.h>

#include <tuple>

#include "convert/detect/detect.h"
#include "convert/options/run_options.h"

namespace tarvola::convert {
namespace {

// A line of options as a shell splits it ('...' quoted, '\'' a quote).
std::vector<std::string> ShellWords(const std::string& line) {
  // Splits the line in one pass. The word being built is kept in w, and inWord says whether one
  // has begun; the two are separate so that an empty pair of quotes still counts as a word, which
  // w alone could not show.
  std::vector<std::string> words;
  std::string w;
  bool inWord = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') {
      // A blank closes a word only if one has begun, so several blanks in a row add no empty
      // words.
      if (inWord) words.push_back(w);
      w.clear();
      inWord = false;
    } else if (line[i] == '\'') {
      inWord = true;
      // Stops on the closing quote, which the outer loop then steps over. The word stays open, so
      // text that follows directly is joined to it: 'a'b gives ab. Blanks inside the quotes are
      // kept as part of the word.
      for (++i; i < line.size() && line[i] != '\''; ++i) w += line[i];
    } else if (line[i] == '\\' && i + 1 < line.size()) {
      // Outside quotes a backslash takes the next character as it is. That is how a quote gets
      // into a quoted value: 'a'\''b' closes the quotes, adds one quote character and opens them
      // again, giving a'b.
      w += line[++i];
      inWord = true;
    } else {
      w += line[i];
      inWord = true;
    }
  }
  // The last word has no blank after it to close it, so it is added here.
  if (inWord) words.push_back(w);
  return words;
}

// Checks each case three ways: the proposed options as text, that text parsed back into options,
// and the detection merged straight into options. The last two must both lead to the format that
// was detected, so a setting that is detected but missing from the options line, or lost in the
// merge, shows up here.
TEST(DetectFileFormat, ProposesTheOptionsEachDialectNeeds) {
  // The head is the file's text and options the line expected once the quotes round well-known
  // names are taken off. String literals are broken after \xB0 because a hex escape takes in all
  // hex digits that follow it: without the break, the 5 and 6 of 56 would become part of the
  // character.
  const struct {
    const char* what;
    std::string head;
    std::string options;
  } cases[] = {
      {"the original layout", "105,0\r\n16.37,48.21\r\n", "to-utm --bad-lines empty --out-of-range empty --lon 1 --lat 2"},
      {"semicolons and decimal commas by name", "Nr;Name;Breite;Laenge\r\n1;A;50,9;6,9\r\n2;B;53,5;9,9\r\n",
       "to-utm --delimiter ';' --decimal-comma --bad-lines empty --out-of-range empty --header --lon Laenge --lat Breite"},
      {"units in the names", "id\tLat [deg]\tLon (dec deg)\n1\t44.9\t-123.0\n2\t44.8\t-123.1\n",
       "to-utm --delimiter tab --bad-lines empty --out-of-range empty --header --lon 3 --lat 2"},  // names with blanks go by number
      {"comments and a title line", "% from the log\nPoints of 2024\nlat,lon\n% x\n48.2,16.3\n48.3,16.4\n",
       "to-utm --comment '%' --bad-lines empty --out-of-range empty --skip 2 --header --lon lon --lat lat"},
      {"ddmm with letters, blank delimited", "4453.5141N 06840.2381W 12.5\n4453.6002N 06840.1100W 13.0\n",
       "to-utm --delimiter blank --bad-lines empty --out-of-range empty --lon 2 --lat 1 --form ddmm"},
      {"pipe-delimited grid with a zone column", "zone|E|N\n33|391779.2|5820072.1\n32|356558.8|5645279.7\n",
       "to-geo --delimiter '|' --bad-lines empty --out-of-range empty --header --easting E --northing N --zone-column zone"},
      {"quoted names", "\"name\",\"lat\",\"lon\"\n\"P, 1\",\"52.5\",\"13.4\"\n\"P 2\",\"52.6\",\"13.5\"\n",
       "to-utm --quotes --bad-lines empty --out-of-range empty --header --lon lon --lat lat"},
      {"seconds marks are no quotes", "Nr\tB\tL\n1\t50\xB0" "56'28.6\"N\t6\xB0" "57'29.8\"E\n2\t50\xB0" "56'29.6\"N\t6\xB0" "57'30.8\"E\n",
       "to-utm --delimiter tab --bad-lines empty --out-of-range empty --header --lon 'L' --lat 'B' --form dms-any"},
      {"a running number before letters", "1,52.5N,13.4E\n2,52.6N,13.5E\n3,52.7N,13.6E\n",
       "to-utm --bad-lines empty --out-of-range empty --lon 3 --lat 2"},
      {"a pair with fractions before a running number", "1,113.4,52.5\n2,113.5,52.6\n3,113.6,52.7\n",
       "to-utm --bad-lines empty --out-of-range empty --lon 2 --lat 3"},
      // Header words as exports write them, in several languages.
      {"a prefix on the words", "id,WGS84_LAT,WGS84_LON\n1,45.5,9.2\n2,45.6,9.3\n",
       "to-utm --bad-lines empty --out-of-range empty --header --lon WGS84_LON --lat WGS84_LAT"},
      {"German words with a prefix", "geoBreite;geoLaenge\n50,9;6,9\n51,0;7,0\n",
       "to-utm --delimiter ';' --decimal-comma --bad-lines empty --out-of-range empty --header --lon geoLaenge --lat geoBreite"},
      {"Darwin Core", "occurrenceID\tdecimalLatitude\tdecimalLongitude\n1\t-33.9\t18.4\n2\t-34.0\t18.5\n",
       "to-utm --delimiter tab --bad-lines empty --out-of-range empty --header --lon decimalLongitude --lat decimalLatitude"},
      {"animal tracking", "event-id,location-long,location-lat\n1,8.1,47.2\n2,8.2,47.3\n",
       "to-utm --bad-lines empty --out-of-range empty --header --lon location-long --lat location-lat"},
      {"GIS exports", "FID,POINT_X,POINT_Y\n1,13.4,52.5\n2,13.5,52.6\n", "to-utm --bad-lines empty --out-of-range empty --header --lon POINT_X --lat POINT_Y"},
      {"a suffix", "LATDEC,LONDEC\n45.5,9.2\n45.6,9.3\n", "to-utm --bad-lines empty --out-of-range empty --header --lon LONDEC --lat LATDEC"},
      {"grid words in German", "Ostwert,Nordwert\n580428.65,4792191.27\n594584.89,4798000.13\n",
       "to-geo --bad-lines empty --out-of-range empty --header --easting Ostwert --northing Nordwert"},
      // A header one field short of records that end with a delimiter.
      {"records ending with a delimiter", "id;name;E;N\n1;a;580428.65;4792191.27;\n2;b;594584.89;4798000.13;\n",
       "to-geo --delimiter ';' --bad-lines empty --out-of-range empty --header --easting E --northing N"},
      // Decimal commas with no header, and in DMS seconds.
      {"decimal commas, no header", "1;-33,8688;151,2093\n2;-33,8700;151,2100\n",
       "to-utm --delimiter ';' --decimal-comma --bad-lines empty --out-of-range empty --lon 3 --lat 2"},
      {"seconds with a decimal comma",
       "Nr;B;L\n1;50\xB0" "56'28,6\"N;6\xB0" "57'29,8\"E\n2;50\xB0" "56'29,6\"N;6\xB0" "57'30,8\"E\n",
       "to-utm --delimiter ';' --decimal-comma --bad-lines empty --out-of-range empty --header --lon 'L' --lat 'B' --form dms-any"},
      // The zone a file states.
      {"a ground-control list's first line", "WGS84 UTM 54N\nID,E,N,Z\nG1,677934.12,7162421.55,905.1\nG2,677950,7162400,905\n",
       "to-geo --bad-lines empty --out-of-range empty --skip 1 --header --easting E --northing N --zone 54"},
      {"a PROJ string in a comment", "% +proj=utm +zone=22 +south\nID X Y\nG1 677934.12 7162421.55\nG2 677950 7162400\n",
       "to-geo --delimiter blank --comment '%' --bad-lines empty --out-of-range empty --header --easting X --northing Y --zone 22 --south"},
      {"an EPSG code", "# EPSG:32733\nE,N\n391779.2,5820072.1\n391780.2,5820073.1\n",
       "to-geo --comment '#' --bad-lines empty --out-of-range empty --header --easting E --northing N --zone 33 --south"},
      {"a band letter south of the equator", "WGS84 UTM 56H\nE,N\n334368.6,6250948.3\n334468.6,6251048.3\n",
       "to-geo --bad-lines empty --out-of-range empty --skip 1 --header --easting E --northing N --zone 56 --south"},
      {"a zone word in French", "fuseau 31 nord\nE,N\n431068.6,5411948.3\n431168.6,5412048.3\n",
       "to-geo --bad-lines empty --out-of-range empty --skip 1 --header --easting E --northing N --zone 31"},
      {"a CRS name", "ETRS89 / UTM zone 32N\nRechtswert,Hochwert\n356558.858,5645279.727\n356559.858,5645280.727\n",
       "to-geo --bad-lines empty --out-of-range empty --skip 1 --header --easting Rechtswert --northing Hochwert --zone 32"},
      // An underline under the header, and a longitude beyond 90 late in the file.
      {"an underline", "name,lat,lon\n----,---,---\na,52.5,13.4\nb,52.6,13.5\n",
       "to-utm --comment '--' --bad-lines empty --out-of-range empty --header --lon lon --lat lat"},
      {"a late longitude beyond 90", [] {
         // Three hundred records whose first field runs from 10.5 to 59.5 and whose second runs
         // from 20.25 to 59.25. Both stay within 90, so none of these records tells which field is
         // the latitude.
         std::string t;
         for (int i = 0; i < 300; ++i) t += std::to_string(10 + i % 50) + ".5," + std::to_string(20 + i % 40) + ".25\n";
         // The one record that settles it: -120.5 cannot be a latitude, so field 1 has to be the
         // longitude. It stands last, after 3300 bytes, so a detection that judged by the first
         // records alone would miss it.
         return t + "-120.5,40.25\n";
       }(),
       "to-utm --bad-lines empty --out-of-range empty --lon 1 --lat 2"},
      {"hemisphere letters in fields of their own", "4003.9062,N,10512.5757,W,1\n3352.1280,S,15112.5580,E,2\n",
       "to-utm --bad-lines empty --out-of-range empty --lon 3 --lat 1 --lat-hemisphere-column 2 --lon-hemisphere-column 4 --form ddmm"},
      {"both coordinates in one field", "id,pos\n1,\"40.070985, -74.933689\"\n2,\"40.1, -74.9\"\n",
       "to-utm --quotes --bad-lines empty --out-of-range empty --header --pair-column pos"},
      {"an NMEA log: GGA positions, the other sentences as comments",
       "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
       "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"
       "$GNGGA,123520,3352.128,S,15112.558,W,1,08,0.9,545.4,M,46.9,M,,*47\r\n",
       "to-utm --comment '$GPGSA' --comment '$GPRMC' --bad-lines empty --out-of-range empty --lon 5 --lat 3 --lat-hemisphere-column 4 --lon-hemisphere-column 6 --form ddmm"},
      {"an NMEA log of RMC sentences only",
       "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"
       "$GPRMC,123520,A,3352.128,S,15112.558,W,022.4,084.4,230394,003.1,W*6A\r\n",
       "to-utm --bad-lines empty --out-of-range empty --lon 6 --lat 4 --lat-hemisphere-column 5 --lon-hemisphere-column 7 --form ddmm"},
      {"an NMEA log of GLL sentences beside satellites",
       "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39*71\n$GPGLL,4916.45,N,12311.12,W,225444,A,*1D\n"
       "$GPGLL,4916.46,N,12311.13,W,225445,A,*1D\n",
       "to-utm --comment '$GPGSV' --bad-lines empty --out-of-range empty --lon 4 --lat 2 --lat-hemisphere-column 3 --lon-hemisphere-column 5 --form ddmm"},
      // Tarvola's own output read back: the zone and hemisphere fields by their values.
      {"to-utm --hemisphere output --bad-lines empty --out-of-range empty", "33,N,1,391779.259,5820072.159,\r\n56,S,2,334368.634,6250948.346,\r\n",
       "to-geo --bad-lines empty --out-of-range empty --easting 4 --northing 5 --zone-column 1 --hemisphere-column 2"},
      {"a header ending with a delimiter", "id;name;E;N;\n1;a;580428.65;4792191.27\n2;b;594584.89;4798000.13\n",
       "to-geo --delimiter ';' --bad-lines empty --out-of-range empty --header --easting E --northing N"},
      {"a first record with a text field is no header", "P1,113.4,52.5\n2,113.5,52.6\n3,113.6,52.7\n",
       "to-utm --bad-lines empty --out-of-range empty --lon 2 --lat 3"},
      {"records with no position and beyond the globe", "id,lat,lon\nA1,52.5,13.4\nA2,,\nA3,52.6,213.5\nA4,52.7,13.6\n",
       "to-utm --bad-lines empty --out-of-range empty --header --lon lon --lat lat"},
      // Shapes real exports have (2027-01-05; values invented), and the faults
      // the rules by grammar mend: each read right by detection alone.
      {"a GNSS solution log, its header in a comment", "%  GPST                  latitude(deg) longitude(deg)  height(m)   Q  ns\n2067 578941.400   53.027682344   13.313114159    81.9680   2   6\n2067 578942.400   53.027682512   13.313114301    81.9712   2   6\n",
       "to-utm --delimiter blank --comment '%' --bad-lines empty --out-of-range empty --lon 4 --lat 3"},
      {"a drone ground-control list", "GCP Label,Longitude,Latitude,Altitude\nGCP1,-122.4194155,37.7749295,15.2\nGCP2,-122.4184155,37.7759295,16.1\nGCP3,-122.4174155,37.7769295,14.8\n",
       "to-utm --bad-lines empty --out-of-range empty --header --lon 'Longitude' --lat 'Latitude'"},
      {"a total-station export, northing first", "PtNo,Northing,Easting,Elev,Code\n1001,5412345.678,498765.432,312.45,CP\n1002,5412355.678,498775.432,312.55,TREE\n",
       "to-geo --bad-lines empty --out-of-range empty --header --easting 'Easting' --northing 'Northing'"},
      {"a stop list with a fare-zone letter column", "stop_id,stop_name,stop_lat,stop_lon,zone_id\nS1,Hauptbahnhof,48.1402,11.5583,M\nS2,Marienplatz,48.1374,11.5755,M\n",
       "to-utm --bad-lines empty --out-of-range empty --header --lon 'stop_lon' --lat 'stop_lat'"},
      {"an occurrence table with a year column", "gbifID\tscientificName\tdecimalLatitude\tdecimalLongitude\tyear\n1\tParus major\t51.4556\t7.0116\t2019\n2\tErithacus rubecula\t51.4612\t7.0201\t2020\n",
       "to-utm --delimiter tab --bad-lines empty --out-of-range empty --header --lon decimalLongitude --lat decimalLatitude"},
      {"French station list, decimal commas", "code;nom;latitude;longitude;altitude\n75114001;Paris-Montsouris;48,8217;2,3378;75\n69029001;Lyon-Bron;45,7214;4,9386;198\n",
       "to-utm --delimiter ';' --decimal-comma --bad-lines empty --out-of-range empty --header --lon 'longitude' --lat 'latitude'"},
      {"Spanish words", "punto;latitud;longitud\nP1;40.4168;-3.7038\nP2;41.3851;2.1734\n",
       "to-utm --delimiter ';' --bad-lines empty --out-of-range empty --header --lon 'longitud' --lat 'latitud'"},
      {"Italian words", "id,latitudine,longitudine\n1,45.4642,9.1900\n2,41.9028,12.4964\n",
       "to-utm --bad-lines empty --out-of-range empty --header --lon 'longitudine' --lat 'latitudine'"},
      {"zones with band letters", "name,zone,easting,northing\nA,33U,391779.26,5820072.16\nB,32U,356558.86,5645279.73\n",
       "to-geo --bad-lines empty --out-of-range empty --header --easting 'easting' --northing 'northing' --zone-column zone"},
      {"an EPSG code with its name", "# EPSG:32633 - WGS 84 / UTM zone 33N\nid,x,y\n1,391779.26,5820072.16\n2,391879.26,5820172.16\n",
       "to-geo --comment '#' --bad-lines empty --out-of-range empty --header --easting 'x' --northing 'y' --zone 33"},
      {"an EPSG URN", "crs: urn:ogc:def:crs:EPSG::32637\nid easting northing\n1 529356.25 9251137.56\n2 529366.25 9251147.56\n",
       "to-geo --delimiter blank --bad-lines empty --out-of-range empty --skip 1 --header --easting 'easting' --northing 'northing' --zone 37"},
      {"a WKT line before the header", "PROJCS[\"WGS 84 / UTM zone 37S\",GEOGCS[\"WGS 84\"]]\nE,N\n529356.25,9251137.56\n529366.25,9251147.56\n",
       "to-geo --bad-lines empty --out-of-range empty --skip 1 --header --easting E --northing N --zone 37 --south"},
      {"degrees, minutes, seconds in fields of their own", "Nr,LatD,LatM,LatS,LonD,LonM,LonS\n1,52,31,12.5,13,24,18.0\n2,48,12,36.0,16,22,12.0\n",
       "to-utm --bad-lines empty --out-of-range empty --header --lon 'LonD' --lat 'LatD' --form dms-fields"},
      {"DDMM with hemisphere fields after each coordinate", "time,lat,ns,lon,ew\n123519,4807.038,N,01131.000,W\n123520,4807.040,N,01131.010,W\n",
       "to-utm --bad-lines empty --out-of-range empty --header --lon lon --lat lat --lat-hemisphere-column 'ns' --lon-hemisphere-column 'ew' --form ddmm"},
      {"both coordinates quoted in one field", "name,coordinates\nA,\"52.5200, 13.4050\"\nB,\"48.2082, 16.3738\"\n",
       "to-utm --quotes --bad-lines empty --out-of-range empty --pair-column 2"},
      {"a ground-control list under a stated zone", "WGS84 UTM 32N\nGCP1 356558.858 5645279.727 55.1\nGCP2 356658.858 5645379.727 56.3\n",
       "to-geo --delimiter blank --bad-lines empty --out-of-range empty --skip 1 --easting 2 --northing 3 --zone 32"},
      {"a count column beside the zone column", "id,n,zone,e,n2\n1,25,17N,630084,4833438\n2,25,17N,630184,4833538\n3,26,17N,630284,4833638\n",
       "to-geo --bad-lines empty --out-of-range empty --header --easting 'e' --northing 'n' --zone-column zone"},
      {"Argentina without a header: the coast decides", "-31.4201,-64.1888\n-34.6037,-58.3816\n-32.8895,-68.8458\n",
       "to-utm --bad-lines empty --out-of-range empty --lon 2 --lat 1"},
      {"X and Y with the latitude first: the coast decides", "id,X,Y\n1,-22.9068,-43.1729\n2,-23.5505,-46.6333\n",
       "to-utm --bad-lines empty --out-of-range empty --header --lon Y --lat X"},
      {"UTM_Zone_Number beside UTM_Zone_Letter", "Point,UTM_Zone_Number,UTM_Zone_Letter,Easting,Northing\nA,33,U,391779.2,5820072.1\nB,33,U,391780.2,5820073.1\n",
       "to-geo --bad-lines empty --out-of-range empty --header --easting 'Easting' --northing 'Northing' --zone-column 'UTM_Zone_Number'"},
      {"two pairs of grid words: the one that fits the grid", "NAME,X,Y,N,E\nP1,2500123.4,1200456.7,5820072.1,391779.2\nP2,2500223.4,1200556.7,5821072.1,392779.2\n",
       "to-geo --bad-lines empty --out-of-range empty --header --easting E --northing N"},
      {"a PROJ string with every token, as PROJ writes it", "+proj=utm +zone=37 +south +ellps=WGS84 +datum=WGS84 +units=m +no_defs\n529356.25 9251137.56 8.465 1200 1800 IMG_0001.jpg gcp01\n529366.25 9251147.56 8.465 1200 1800 IMG_0002.jpg gcp02\n",
       "to-geo --delimiter blank --bad-lines empty --out-of-range empty --skip 1 --easting 1 --northing 2 --zone 37 --south"},
      {"ETRS89 read as WGS84, said", "ETRS89 / UTM zone 32N\nOstwert;Nordwert\n356558,86;5645279,73\n356658,86;5645379,73\n",
       "to-geo --delimiter ';' --decimal-comma --bad-lines empty --out-of-range empty --skip 1 --header --easting Ostwert --northing Nordwert --zone 32"},
      {"Dutch words", "id,breedtegraad,lengtegraad\n1,52.3676,4.9041\n2,51.9244,4.4777\n",
       "to-utm --bad-lines empty --out-of-range empty --header --lon 'lengtegraad' --lat 'breedtegraad'"},
      {"Portuguese words, decimal commas", "ponto;latitude;longitude\n1;-22,9068;-43,1729\n2;-23,5505;-46,6333\n",
       "to-utm --delimiter ';' --decimal-comma --bad-lines empty --out-of-range empty --header --lon 'longitude' --lat 'latitude'"},
      {"Tarvola's own headerless output", "33,534095.236,5794523.631,\n33,534195.236,5794623.631,\n",
       "to-geo --bad-lines empty --out-of-range empty --easting 2 --northing 3 --zone-column 1"},
      {"an RMC-only log", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\n$GPRMC,123520,A,4807.040,N,01131.010,E,022.4,084.4,230394,003.1,W*6A\n",
       "to-utm --bad-lines empty --out-of-range empty --lon 6 --lat 4 --lat-hemisphere-column 5 --lon-hemisphere-column 7 --form ddmm"},
  };
  for (const auto& c : cases) {
    // The second argument says that the head is the whole file, so its last line counts as
    // complete. No direction is given, so whether the file holds degrees or grid values has to be
    // found as well; it is the first word of the expected line.
    const Detection d = DetectFileFormat(c.head, true, std::nullopt);
    // Stops the test here on a refusal, with the detector's reason, because everything below reads
    // d.best.
    ASSERT_TRUE(d.best) << c.what << ": " << d.why;
    // A second reading counts as a failure: each of these files has to be settled by its header,
    // its letters or its values, not merely read correctly as the first of two guesses.
    EXPECT_FALSE(d.other) << c.what;
    std::string line = OptionsLine(*d.best);
    // Takes the quotes off every 'lon' and 'lat', so that the table above can show these names
    // bare. The second search runs when the first finds nothing, and the loop ends when neither
    // name is left in quotes.
    for (std::size_t q; (q = line.find("'lon'")) != std::string::npos || (q = line.find("'lat'")) != std::string::npos;) {
      // The closing quote, four characters after the opening one, goes first; removing the opening
      // one first would move it to q + 3.
      line.erase(q + 4, 1);
      line.erase(q, 1);
    }
    // Does the same for other common names, at most once each. A name missing from this list keeps
    // the quotes OptionsLine gave it, which is why the table has Laenge bare but 'Longitude'
    // quoted. A new case either quotes its names in the expected text or adds them here.
    for (const char* n : {"Laenge", "Breite", "E", "N", "zone", "WGS84_LON", "WGS84_LAT", "geoLaenge", "geoBreite",
                          "decimalLongitude", "decimalLatitude", "location-long", "location-lat", "POINT_X", "POINT_Y",
                          "LONDEC", "LATDEC", "Ostwert", "Nordwert", "X", "Y", "Rechtswert", "Hochwert", "pos"}) {
      // The quotes are part of the search, so 'E' is found without touching 'Easting'.
      const std::string quoted = std::string("'") + n + "'";
      if (const std::size_t q = line.find(quoted); q != std::string::npos) line.replace(q, quoted.size(), n);
    }
    EXPECT_EQ(line, c.options) << c.what;
    // The options line, read back as options, gives the format detected.
    const std::vector<std::string> words = ShellWords(OptionsLine(*d.best));
    // From here on the words come from the line as OptionsLine wrote it, not from the copy whose
    // quotes were taken off above, so a value such as ';' goes through the same quoting a user
    // would paste into a shell.
    RunOptions run;
    // The first word is the direction. It has to be set before any option is looked up, because
    // the two directions have different names: lon belongs to to-utm, easting to to-geo.
    run.direction = words[0] == "to-utm" ? Direction::ToUtm : Direction::ToGeo;
    for (std::size_t i = 1; i < words.size(); ++i) {
      // Skips the two dashes in front of the name. Assumes every word reached here is an option,
      // which holds as long as the step below takes exactly the words that are values.
      const RunOption* o = FindRunOption(run.direction, words[i].substr(2));
      ASSERT_NE(o, nullptr) << words[i];
      // A flag stands alone, while other options use up the next word: "--header --skip 1" is two
      // options in three words. The ++i runs for options with a value only. An empty result means
      // the option was accepted; otherwise it holds the message.
      EXPECT_EQ(SetRunOption(run, o->name, o->flag ? std::nullopt : std::optional(words[++i])), std::nullopt);
    }
    // A grid file whose zone the file does not say gets one from the user.
    if (run.direction == Direction::ToGeo && !run.zone && run.zoneColumn.empty()) run.zone = "33";
    // And so do the detected settings merged into options (--detect): every
    // one of them reaches the run.
    RunOptions merged;
    // The direction is copied by hand and everything else is left to ApplyDetected, starting from
    // default options, so a setting that the merge leaves out stays at its default and shows in
    // the comparison below.
    merged.direction = run.direction;
    ApplyDetected(merged, *d.best);
    // The same zone as given to the parsed options above, under the same condition, so that both
    // sets are complete enough to be turned into a format.
    if (run.direction == Direction::ToGeo && !merged.zone && merged.zoneColumn.empty()) merged.zone = "33";
    // Both sets of options go through the same checks, so the pasted command line and --detect
    // cannot drift apart unnoticed.
    for (const RunOptions* options : {&run, &merged}) {
      const auto back = FileFormatOf(*options);
      ASSERT_TRUE(back) << c.what << ": " << back.error();
      const FileFormat& f = d.best->format;
      // Gathers the settings to compare into one tuple, so a single comparison covers them. A
      // field added to FileFormat is left unchecked until it is listed here. The hemisphere and
      // pair columns are compared by number, the coordinate and zone columns by number and name.
      auto key = [](const FileFormat& x) {
        return std::tuple(x.delimiter, x.quotes, x.decimalComma, x.form, x.skip, x.comment, x.first.number,
                          x.first.name, x.second.number, x.second.name, x.zoneColumn.number, x.zoneColumn.name,
                          x.latHemisphereColumn.number, x.lonHemisphereColumn.number, x.pairColumn.number,
                          x.pairLonFirst, x.badLines, x.outOfRange);
      };
      EXPECT_EQ(key(*back), key(f)) << c.what;
      // Whether there is a header is kept beside the format in the detection, not inside it, so
      // the tuple above does not cover it.
      EXPECT_EQ(options->header, d.best->header) << c.what;
    }
  }
}

// Files refused with a message naming what was found (2027-01-05): a system
// not converted, a header the coastline contradicts, codes that are no
// coordinates.
TEST(DetectFileFormat, RefusesNamingWhatItFound) {
  // Here says is a fragment of the reason, not the whole message, so the wording round it may
  // change. The count in "puts 2 of 2 points in the sea" comes from the case's two records: read
  // as the header says, -43.1729,-22.9068 lies in the South Atlantic, while the other way round it
  // is on the coast of Brazil.
  const struct {
    const char* what;
    std::string head;
    std::string says;
  } cases[] = {
      {"a NAD27 system refused by name", "# NAD27 / UTM zone 17N\nE,N\n630084,4833438\n630184,4833538\n", "NAD27"},
      {"another projection refused by name", "# +proj=tmerc +lon_0=15 +k=0.9999 +x_0=1500000 +ellps=GRS80\nE,N\n1500000,6500000\n1500100,6500100\n", "+proj=tmerc"},
      {"a header that says Lat, Long over longitude, latitude", "id,Lat,Long\n1,-43.1729,-22.9068\n2,-46.6333,-23.5505\n", "puts 2 of 2 points in the sea"},
      {"fare-zone codes are no coordinates", "a;b;c;name;lon;lat;city;d;z1;z2;z3\n1;1297;0;Hoeh;7.351.004;51.493.613;Dortmund;350;-1;-1;588\n1;1320;0;Friedhof;7.321.404;51.514.185;Dortmund;350;-1;-1;588\n", "no two fields"},
      {"a comment line naming the order at sea", "% t longitude latitude\n1 -34.6037 -58.3816\n2 -33.4489 -70.6693\n3 -12.0464 -77.0428\n",
       "the header names field 2 the longitude"},
      {"lon, lat over latitude, longitude", "lon,lat\n-34.6037,-58.3816\n-33.4489,-70.6693\n-12.0464,-77.0428\n", "the header names field 1 the longitude"},
  };
  for (const auto& c : cases) {
    const Detection d = DetectFileFormat(c.head, true, std::nullopt);
    // If a format was proposed after all, its options are printed; the inner test keeps an empty
    // best from being read when the check passes.
    EXPECT_FALSE(d.best) << c.what << ": " << (d.best ? OptionsLine(*d.best) : "");
    // Refusing is not enough: the reason has to name what was found in the file, so that a refusal
    // for some other cause does not pass.
    EXPECT_NE(d.why.find(c.says), std::string::npos) << c.what << ": " << d.why;
  }
}

// Covers what lies between a clear answer and a refusal: a file with two equally good readings
// must return both, and a file without usable positions must return none. The direction is given
// in most of these calls, which leaves the order of the fields as the open question.
TEST(DetectFileFormat, SaysSoWhenAFileReadsTwoWays) {
  // Two fields within 90 without names or letters: which is the latitude?
  const Detection d = DetectFileFormat("10.5,20.25\r\n11.5,21.25\r\n", true, Direction::ToUtm);
  ASSERT_TRUE(d.best);
  // The second reading is the point here, and the comparison below reads it, so the test stops if
  // it is missing.
  ASSERT_TRUE(d.other);
  // Two readings with the same options would give the user nothing to choose between.
  EXPECT_NE(OptionsLine(*d.best), OptionsLine(*d.other));
  // One name over two fields: each by its number, never the name twice.
  const Detection twice = DetectFileFormat("lat,lat\n15.5,52.3\n15.6,52.4\n", true, Direction::ToUtm);
  ASSERT_TRUE(twice.best && twice.other);
  // Both fields are called lat, so a name could not say which one is meant; the columns go by
  // number even though the file has a header. The second reading is the same line with the two
  // numbers swapped.
  EXPECT_EQ(OptionsLine(*twice.best), "to-utm --bad-lines empty --out-of-range empty --header --lon 1 --lat 2");
  EXPECT_EQ(OptionsLine(*twice.other), "to-utm --bad-lines empty --out-of-range empty --header --lon 2 --lat 1");
  // An NMEA log with no position sentences: refused, never read as a table.
  const Detection nmea = DetectFileFormat(
      "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\n$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39*71\n",
      true, Direction::ToUtm);
  // Asking for to-utm must not force a result: these sentences hold numbers between commas but no
  // position, and satellite values could otherwise pass for degrees.
  EXPECT_FALSE(nmea.best);
  EXPECT_NE(nmea.why.find("NMEA"), std::string::npos) << nmea.why;
  // Text only: no coordinates at all.
  EXPECT_FALSE(DetectFileFormat("a,b\r\nc,d\r\n", true, std::nullopt).best);
  // Only the start is read: a cut last line is left out.
  const std::string big = "lon,lat\n" + std::string(100, ' ') + "16.3,48.2\n16.4,48";
  // Passing false says that the file goes on after this text. Its last line, "16.4,48", may then
  // be the front part of a longer number, so the header and the one complete record have to be
  // enough for a proposal.
  const Detection cut = DetectFileFormat(big, false, std::nullopt);
  ASSERT_TRUE(cut.best) << cut.why;
}

}  // namespace
}  // namespace tarvola::convert

namespace tarvola::convert {
namespace {

// Works on a single RunOptions from top to bottom, so each step starts from what the one before it
// left. SetRunOption returns nothing when it accepts an option and the message to show when it
// refuses.
TEST(RunOptionTable, NamesValuesAndWhatIsRefused) {
  RunOptions run;
  run.direction = Direction::ToGeo;
  // Either spelling, "_" for "-", a flag with or without true/false.
  EXPECT_EQ(SetRunOption(run, "lat_first", std::nullopt), std::nullopt);
  // The call above used lat_first, a name that speaks of degrees, on a to-geo run; it is accepted
  // and sets the same field as north-first below.
  EXPECT_TRUE(run.swapped);
  EXPECT_EQ(SetRunOption(run, "north-first", "false"), std::nullopt);
  // The field was true from the step before, so false here proves that the value given with the
  // flag was read and not just its name.
  EXPECT_FALSE(run.swapped);
  EXPECT_EQ(SetRunOption(run, "zone", "33"), std::nullopt);
  // The zone is kept as the text that was given, not turned into a number at this point.
  EXPECT_EQ(run.zone, std::optional<std::string>("33"));
  // Each entry is one way to be refused: an unknown name, a name of the other direction, a wrong
  // word for a flag, a value left out, and a value outside the allowed list. The option's name in
  // the message is spelled as the user typed it, so a typo can be recognised.
  const struct { const char* name; std::optional<std::string> value; const char* says; } refused[] = {
      {"delimeter", ";", "there is no option delimeter; the options are header, lead, north-first"},
      {"lon", "1", "there is no option lon"},  // to-utm's name
      {"quotes", "yes", "--quotes is a flag: true or false"},
      {"comment", std::nullopt, "--comment needs a value"},
      {"delimiter", "", "--delimiter takes ',', ';', tab, '|' or blank, not \"\""},
  };
  for (const auto& r : refused) {
    const auto wrong = SetRunOption(run, r.name, r.value);
    ASSERT_TRUE(wrong) << r.name;
    // Position 0 means that the message has to begin with this text, while anything may follow it.
    // This lets the first entry stop after three option names without listing the whole table.
    EXPECT_EQ(wrong->find(r.says), 0u) << *wrong;
  }
}

}  // namespace
}  // namespace tarvola::convert
