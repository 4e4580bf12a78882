#include "words.h"

#include <iterator>
#include <string>
#include <utility>

namespace {

using list = const char *const[];

// ---- English ----

list en_header = {"header", "headers", "hdr"};
list en_with = {"with", "w/"};
list en_with_about = {"do", "help", "helped", "helping", "deal", "dealing", "problem", "problems", "trouble",
                      "issue", "issues", "care", "mess", "fiddle", "bother", "confused"};
list en_without = {"without", "w/o"};
list en_none = {"no"};
// Words that may stand between "with", "no", "has" ... and "header".
list en_mods = {"a", "an", "the", "its", "their", "any", "usual", "standard", "normal", "regular", "extra",
                "copier", "smc", "swc", "fig", "512", "512-byte", "512byte", "512-bytes", "0x200", "0x200-byte",
                "$200", "200h", "byte", "bytes", "dummy", "external", "one", "proper", "added", "your"};
list en_have = {"has", "have", "having", "had", "contain", "contains", "containing", "contained", "need",
                "needs", "needing", "needed", "require", "requires", "requiring", "required", "include",
                "includes", "including", "carry", "carries", "keep", "keeps"};
list en_needed = {"required", "needed", "necessary", "mandatory"};
list en_lack = {"lack", "lacks", "lacking", "lacked"};
list en_negations = {"not", "never", "neither", "nor", "no", "don't", "doesn't", "didn't", "shouldn't",
                     "mustn't", "won't", "wouldn't", "can't", "cannot", "couldn't", "hasn't", "haven't",
                     "hadn't", "isn't", "aren't", "wasn't", "weren't", "needn't", "dont", "doesnt", "wont",
                     "cant", "isnt", "arent", "forget"};
list en_auxiliaries = {"does", "do", "did", "should", "must", "will", "would", "can", "could", "may", "might",
                       "shall", "to", "even", "really", "actually", "still", "also", "already", "longer",
                       "be", "been", "is", "are", "need", "needs"};
list en_failures = {"crash", "crashes", "crashed", "crashing", "fail", "fails", "failed", "freeze", "freezes",
                    "froze", "frozen", "hang", "hangs", "hung", "glitch", "glitches", "glitched", "garbage",
                    "garbled", "corrupt", "corrupted", "corrupts", "incompatible", "break", "breaks", "broken",
                    "error", "errors", "trouble", "problems"};
list en_acts = {"work", "works", "working", "boot", "boots", "run", "runs", "load", "loads", "start", "starts",
                "function", "supported", "compatible", "needed", "required", "necessary", "recommended",
                "allowed", "accepted", "intended", "meant", "designed", "made", "apply", "use", "patch"};
list en_fors = {"for", "on", "to", "onto"};
list en_guesses = {"probably", "likely", "unlikely", "perhaps", "maybe", "possibly", "might", "may", "could",
                   "chances", "guess", "think", "believe", "suspect", "seems", "seem", "assume",
                   "presumably", "would"};
list en_neutrals = {"whether", "regardless", "either", "both", "automatically", "matter", "too"};
list en_conditions = {"if", "when", "whenever", "unless"};
list en_instructions = {"must", "should", "need", "needs", "require", "requires", "required", "use", "apply",
                        "patch", "only", "please", "ensure", "remove", "delete", "add", "strip", "take"};
list en_leads = {"please", "first", "then", "just", "simply", "you", "must", "should", "need", "needs", "have",
                 "to", "will", "also", "make", "sure", "be", "always", "now", "so", "and", "you'll", "you'd",
                 "ll", "may", "might", "want", "don't", "do", "not", "never", "no", "before", "patching",
                 "it's", "is", "necessary", "required"};
list en_removals = {"remove", "removing", "delete", "deleting", "strip", "stripping", "take", "taking", "cut"};
list en_phrasal = {"take", "taking", "cut"};
list en_particles_off = {"off", "out", "away"};
list en_pronouns = {"it", "them", "one"};
list en_by_means = {"with", "using", "via", "in", "by", "on", "through"};
list en_ors = {"or"};
list en_additions = {"add", "adding", "attach", "attaching", "insert", "inserting", "prepend", "prepending"};
list en_removed = {"removed", "stripped", "deleted"};
list en_thanks = {"thanks", "thank", "thx", "credit", "credits", "kudos"};
list en_history = {"previous", "previously", "older", "formerly", "earlier", "old", "fixed", "fix", "fixes",
                   "bug", "bugs"};
list en_general = {"usually", "generally", "typically", "normally", "often", "commonly", "mostly", "most",
                   "many", "sometimes", "tend", "tends", "common", "nowadays", "today", "larger", "bigger",
                   "smaller"};
list en_tools = {"emulator", "emulators", "emu", "emus", "snes9x", "zsnes", "bsnes", "higan", "mesen",
                 "retroarch", "lunar", "nsrt", "tush", "flips", "ipswin", "snestool", "ucon64", "utility",
                 "utilities", "tool", "tools", "patcher", "patchers", "sd2snes", "fxpak", "everdrive"};
list en_others = {"also", "another", "alternative", "alternate", "other", "separate", "additional", "extra",
                  "second", "included", "provided"};
list en_files = {"version", "versions", "patch", "patches", "file", "files", "ips"};
list en_not_rom = {"ram", "sram", "wram", "vram", "memory", "save", "saves", "savestate", "savestates",
                   "free", "space", "bank", "banks", "expand", "expands", "expanded", "expanding", "expansion",
                   "after", "patched", "resulting", "output", "disk"};
list en_sized_other = {"patch", "patches", "ips", "bps", "ups", "text", "script", "music", "song", "songs",
                       "msu", "msu-1", "audio", "sound", "sounds", "sample", "samples", "graphics", "font",
                       "fonts", "adds", "added", "adding", "data", "zip", "archive", "download", "translation"};
list en_rom = {"rom", "roms", "image", "dump", "copy", "cartridge", "game", "your", "original", "source",
               "input", "file"};
list en_to_patch = {"before", "unpatched", "vanilla", "clean"};
// A header that is not the copier's: the cartridge's own, a file format's,
// a page's.
list en_other_headers = {"internal", "snes", "ips", "cartridge", "cart", "bps", "ups", "png", "bmp", "data",
                         "page", "section", "column", "table", "msu", "html", "lorom", "hirom", "exhirom",
                         "file", "zip", "nes", "ines", "program", "rom's", "game's", "sound", "music"};
list en_header_parts = {"checksum", "checksums", "info", "information", "data", "field", "fields", "title",
                        "area", "location", "offset", "offsets", "address", "addresses", "table", "section",
                        "block", "format", "file", "files", "page", "value", "values", "entry", "record",
                        "records", "comment", "comments", "pointer", "pointers", "check", "detection"};
list en_turns = {"but", "however", "although", "though", "otherwise", "because", "while", "whereas"};
list en_ands = {"and"};

// ---- Spanish ----

list es_header = {"cabecera", "cabeceras", "encabezado", "encabezados", "header", "headers"};
list es_with = {"con"};
list es_without = {"sin"};
list es_none = {"ninguna", "ningún", "ninguno"};
list es_mods = {"la", "el", "una", "un", "su", "de", "512", "copiador", "smc"};
list es_have = {"tiene", "tenga", "tener", "tienen", "necesita", "requiere", "lleva", "contiene"};
list es_needed = {"necesaria", "requerida", "obligatoria"};
list es_negations = {"no", "nunca", "jamás", "ni"};
list es_auxiliaries = {"debe", "deberá", "puede", "lo", "la", "se", "es", "son", "está", "sea"};
list es_failures = {"falla", "fallará", "cuelga", "congela", "error", "errores", "bloquea"};
list es_acts = {"funciona", "funcionará", "funcionan", "arranca", "carga", "sirve", "aplicar", "aplique",
                "aplica", "usar", "use", "usa", "parchear", "compatible"};
list es_fors = {"para", "en", "a"};
list es_guesses = {"probablemente", "quizás", "quizá", "tal"};
list es_neutrals = {"ambas", "ambos"};
list es_conditions = {"si", "cuando"};
list es_instructions = {"debe", "debes", "aplicar", "aplique", "aplica", "usar", "use", "usa", "solo", "sólo",
                        "necesita", "necesitas", "asegúrate", "quita", "quitar", "elimina", "eliminar"};
list es_leads = {"por", "favor", "primero", "debes", "debe", "hay", "que", "tienes", "asegúrate", "de", "antes"};
list es_removals = {"quitar", "quita", "quítale", "quítala", "quitarle", "eliminar", "elimina", "elimínala",
                    "borrar", "borra", "remover", "remueve"};
list es_pronouns = {"lo", "la", "le"};
list es_by_means = {"con", "usando", "mediante"};
list es_ors = {"o"};
list es_additions = {"añadir", "añade", "añádele", "agregar", "agrega", "agrégale"};
list es_removed = {"eliminada", "quitada", "removida", "borrada"};
list es_thanks = {"gracias", "agradecimientos", "créditos"};
list es_history = {"anterior", "anteriores", "antigua", "vieja"};
list es_general = {"normalmente", "generalmente", "suelen", "suele", "mayoría"};
list es_tools = {"emulador", "emuladores", "programa", "herramienta"};
list es_others = {"también", "otro", "otra", "alternativa", "adicional", "incluido", "incluida"};
list es_files = {"versión", "parche", "parches", "archivo"};
list es_not_rom = {"memoria", "libre", "expandida", "parcheada", "espacio"};
list es_sized_other = {"parche", "texto", "música"};
list es_rom = {"original", "tu"};
list es_other_headers = {"interna", "interno"};
list es_turns = {"pero", "sino", "aunque"};
list es_ands = {"y"};

// ---- French ----

list fr_header = {"en-tête", "entête", "en-têtes", "header", "headers"};
list fr_with = {"avec"};
list fr_without = {"sans"};
list fr_none = {"aucun", "aucune", "pas"};
list fr_mods = {"un", "une", "le", "l'", "son", "d'", "de", "512", "copieur", "smc"};
list fr_have = {"possède", "contient", "avoir", "ait", "nécessite", "requiert", "comporte"};
list fr_needed = {"nécessaire", "requis", "obligatoire"};
// "ne ... pas" is one negation: "pas" (or "jamais", "plus") says it.
list fr_negations = {"pas", "jamais", "non", "ni"};
list fr_auxiliaries = {"doit", "devrait", "peut", "plus", "est", "être", "sont", "n'est"};
list fr_post_negations = {"pas", "jamais", "plus"};
list fr_failures = {"plante", "bug", "bugue", "gèle", "erreur", "erreurs", "bloque"};
list fr_acts = {"marche", "marchera", "fonctionne", "fonctionnera", "démarre", "charge", "appliquer",
                "appliquez", "utiliser", "utilisez", "compatible"};
list fr_fors = {"pour", "sur"};
list fr_guesses = {"probablement", "peut-être", "sûrement"};
list fr_neutrals = {"importe"};
list fr_conditions = {"si", "quand", "lorsque"};
list fr_instructions = {"appliquez", "appliquer", "utilisez", "utiliser", "doit", "devez", "faut", "seulement",
                        "uniquement", "enlevez", "supprimez", "retirez", "ajoutez"};
list fr_leads = {"veuillez", "il", "faut", "d'abord", "vous", "devez", "assurez-vous", "de", "avant"};
list fr_removals = {"enlever", "enlevez", "supprimer", "supprimez", "retirer", "retirez", "ôter", "ôtez"};
list fr_pronouns = {"le", "la", "l'"};
list fr_by_means = {"avec", "via", "par"};
list fr_ors = {"ou"};
list fr_additions = {"ajouter", "ajoutez"};
list fr_removed = {"supprimé", "enlevé", "retiré"};
list fr_thanks = {"merci", "remerciements", "crédits"};
list fr_history = {"précédente", "précédentes", "ancienne", "anciennes"};
list fr_general = {"généralement", "habituellement", "souvent", "plupart"};
list fr_tools = {"émulateur", "émulateurs", "programme", "outil"};
list fr_others = {"aussi", "également", "autre", "alternative", "supplémentaire", "inclus", "incluse"};
list fr_files = {"version", "patch", "patchs", "fichier"};
list fr_not_rom = {"mémoire", "libre", "étendue", "patchée", "espace"};
list fr_sized_other = {"correctif", "texte", "musique"};
list fr_rom = {"originale", "votre"};
list fr_other_headers = {"interne"};
list fr_turns = {"mais", "cependant"};
list fr_ands = {"et"};

// ---- Portuguese ----

list pt_header = {"cabeçalho", "cabeçalhos", "header", "headers"};
list pt_with = {"com"};
list pt_without = {"sem"};
list pt_none = {"nenhum"};
list pt_mods = {"o", "um", "uma", "seu", "de", "512", "copiador", "smc"};
list pt_have = {"tem", "tenha", "ter", "possui", "precisa", "requer", "contém"};
list pt_needed = {"necessário", "obrigatório"};
list pt_negations = {"não", "nunca", "nem", "jamais"};
list pt_auxiliaries = {"deve", "pode", "mais", "é", "ser", "são", "está"};
list pt_failures = {"trava", "travar", "falha", "erro", "erros", "congela"};
list pt_acts = {"funciona", "funcionará", "roda", "rodar", "inicia", "carrega", "aplicar", "aplique", "usar",
                "use", "compatível"};
list pt_fors = {"para", "em", "numa", "num"};
list pt_guesses = {"provavelmente", "talvez"};
list pt_neutrals = {"ambas", "ambos"};
list pt_conditions = {"se", "quando", "caso"};
list pt_instructions = {"aplique", "aplicar", "use", "usar", "deve", "precisa", "somente", "apenas", "remova",
                        "adicione"};
list pt_leads = {"por", "favor", "primeiro", "você", "deve", "precisa", "antes", "certifique-se"};
list pt_removals = {"remover", "remova", "tirar", "tire", "apagar", "apague", "retire", "retirar"};
list pt_pronouns = {"o", "a"};
list pt_by_means = {"com", "usando"};
list pt_ors = {"ou"};
list pt_additions = {"adicionar", "adicione", "acrescentar", "acrescente"};
list pt_removed = {"removido", "retirado"};
list pt_thanks = {"obrigado", "obrigada", "agradecimentos", "créditos"};
list pt_history = {"anterior", "anteriores", "antiga"};
list pt_general = {"geralmente", "normalmente", "maioria"};
list pt_tools = {"emulador", "emuladores", "ferramenta"};
list pt_others = {"também", "outro", "outra", "alternativa", "adicional", "incluído", "incluída"};
list pt_files = {"versão", "patch", "arquivo"};
list pt_not_rom = {"memória", "livre", "expandida", "espaço"};
list pt_sized_other = {"patch", "texto", "música"};
list pt_rom = {"original", "sua"};
list pt_other_headers = {"interno"};
list pt_turns = {"mas", "porém", "embora"};
list pt_ands = {"e"};

// ---- German ----

list de_header = {"header", "headers", "kopfdaten"};
list de_with = {"mit"};
list de_without = {"ohne"};
list de_none = {"kein", "keine", "keinen", "keinem", "keiner"};
list de_mods = {"einen", "einem", "einer", "ein", "den", "dem", "der", "die", "das", "512", "smc"};
list de_have = {"hat", "haben", "braucht", "benötigt", "enthält", "besitzt"};
list de_needed = {"erforderlich", "nötig", "notwendig", "benötigt"};
list de_negations = {"nicht", "nie", "niemals", "kein", "keine", "keinen", "keinem", "keiner"};
list de_auxiliaries = {"muss", "soll", "sollte", "darf", "kann", "mehr", "ist", "sind", "wird", "werden"};
list de_post_negations = {"nicht", "nie", "niemals"};
list de_failures = {"abstürzt", "stürzt", "absturz", "hängt", "fehler", "friert"};
list de_acts = {"funktioniert", "läuft", "laufen", "startet", "geht", "klappt", "verwenden", "benutzen",
                "anwenden"};
list de_fors = {"für", "auf"};
list de_guesses = {"wahrscheinlich", "vielleicht", "vermutlich"};
list de_neutrals = {"egal", "beide", "beiden"};
list de_conditions = {"wenn", "falls", "sofern"};
list de_instructions = {"muss", "sollte", "verwenden", "benutzen", "anwenden", "nur", "entfernen", "entferne",
                        "hinzufügen"};
list de_leads = {"bitte", "zuerst", "erst", "man", "muss", "du", "sie", "vorher"};
list de_removals = {"entfernen", "entferne", "entfernt", "löschen", "lösche"};
list de_pronouns = {"ihn", "es"};
list de_by_means = {"mit", "per"};
list de_ors = {"oder"};
list de_additions = {"hinzufügen", "füge", "fügen", "anfügen"};
list de_removed = {"entfernt", "gelöscht"};
list de_thanks = {"danke", "dank"};
list de_history = {"vorherige", "vorherigen", "alte", "alten", "frühere", "früheren"};
list de_general = {"meistens", "normalerweise", "oft", "meisten"};
list de_tools = {"emulator", "emulatoren", "programm", "werkzeug"};
list de_others = {"auch", "andere", "anderen", "alternative", "zusätzliche", "enthalten"};
list de_files = {"version", "patch", "datei"};
list de_not_rom = {"speicher", "frei", "erweitert", "gepatchte", "platz"};
list de_sized_other = {"patch", "text", "musik"};
list de_rom = {"original", "deine", "ihre"};
list de_other_headers = {"interne", "internen"};
list de_turns = {"aber", "jedoch", "obwohl"};
list de_ands = {"und"};

// ---- Italian ----

list it_header = {"intestazione", "header", "headers"};
list it_with = {"con"};
list it_without = {"senza"};
list it_none = {"nessun", "nessuna"};
list it_mods = {"un", "una", "l'", "il", "lo", "la", "512", "copiatore", "smc"};
list it_have = {"ha", "abbia", "avere", "richiede", "necessita", "contiene", "possiede"};
list it_needed = {"necessaria", "richiesta", "obbligatoria"};
list it_negations = {"non", "mai", "né"};
list it_auxiliaries = {"deve", "può", "più", "è", "sono"};
list it_failures = {"crasha", "blocca", "errore", "errori", "impalla"};
list it_acts = {"funziona", "funzionerà", "parte", "avvia", "carica", "applicare", "applica", "usare", "usa",
                "compatibile"};
list it_fors = {"per", "su"};
list it_guesses = {"probabilmente", "forse"};
list it_neutrals = {"entrambe", "entrambi"};
list it_conditions = {"se", "quando"};
list it_instructions = {"applica", "applicare", "usa", "usare", "deve", "solo", "soltanto", "rimuovi",
                        "aggiungi"};
list it_leads = {"per", "favore", "prima", "devi", "deve", "assicurati", "di"};
list it_removals = {"rimuovere", "rimuovi", "togliere", "togli", "eliminare", "elimina", "cancellare"};
list it_pronouns = {"lo", "la", "l'"};
list it_by_means = {"con", "usando"};
list it_ors = {"o"};
list it_additions = {"aggiungere", "aggiungi"};
list it_removed = {"rimossa", "rimosso", "tolta"};
list it_thanks = {"grazie", "ringraziamenti", "crediti"};
list it_history = {"precedente", "precedenti", "vecchia"};
list it_general = {"solitamente", "generalmente", "spesso", "maggior"};
list it_tools = {"emulatore", "emulatori", "programma", "strumento"};
list it_others = {"anche", "altra", "altro", "alternativa", "aggiuntiva", "inclusa", "incluso"};
list it_files = {"versione", "patch", "file"};
list it_not_rom = {"memoria", "libero", "espansa", "spazio"};
list it_sized_other = {"patch", "testo", "musica"};
list it_rom = {"originale", "tua"};
list it_other_headers = {"interna", "interno"};
list it_turns = {"ma", "però", "sebbene"};
list it_ands = {"e"};

// ---- Japanese: runs of text, not words ----

list ja_header = {"ヘッダー", "ヘッダ", "ﾍｯﾀﾞｰ", "ﾍｯﾀﾞ"};
// After the header (and a particle): 付き, あり (with); 無し, なし (without).
list ja_particles = {"が", "の", "は", "も", "を"};
// The verbs among them, whose negation follows: 付いていない.
list ja_have = {"付い", "つい", "あり", "有り"};
list ja_with = {"付き", "付", "つき", "有", "アリ", "ある", "必要"};
list ja_without = {"無し", "無い", "無", "なし", "ない", "ナシ", "レス", "不要"};
list ja_none = {"ノー"};
list ja_negations = {"ない", "ません", "ないで", "禁止", "不可", "ダメ", "だめ", "いけません"};
list ja_failures = {"フリーズ", "止ま", "固ま", "動かな", "起動しな", "エラー", "バグ", "化け"};
list ja_guesses = {"かもしれ", "多分", "たぶん", "おそらく", "恐らく", "はず", "と思"};
list ja_neutrals = {"どちら", "関係な", "問わ", "両方", "どっち"};
list ja_conditions = {"場合", "なら", "たら", "れば"};
list ja_instructions = {"ください", "下さい", "必要", "こと"};
list ja_removals = {"取っ", "取り除", "削除", "除去", "外し", "外す", "消し", "消す"};
list ja_additions = {"付け", "つけ", "付加", "追加"};
// After the header and を: what was done to it (削除した) or not (削除していない).
list ja_removed = {"削除", "除去", "取り除", "取", "外"};
list ja_done = {"した", "済", "された", "った", "いた"};
list ja_thanks = {"感謝", "ありがとう", "謝辞"};
list ja_history = {"旧版", "以前の", "前の版", "前のバージョン", "前バージョン"};
list ja_general = {"一般", "普通は", "大抵", "たいてい"};
list ja_tools = {"エミュレータ"};
list ja_not_rom = {"拡張", "空き", "領域", "セーブ", "パッチ後", "当てた後"};
list ja_other_headers = {"画面の", "データの"};

language english()
{
	language l;
	l.name = "English";
	l.spaced = true;
	l.header = set_of(en_header);
	l.with = set_of(en_with);
	l.with_about = set_of(en_with_about);
	l.without = set_of(en_without);
	l.none = set_of(en_none);
	l.mods = set_of(en_mods);
	l.have = set_of(en_have);
	l.needed = set_of(en_needed);
	l.lack = set_of(en_lack);
	l.negations = set_of(en_negations);
	l.auxiliaries = set_of(en_auxiliaries);
	l.failures = set_of(en_failures);
	l.acts = set_of(en_acts);
	l.fors = set_of(en_fors);
	l.guesses = set_of(en_guesses);
	l.neutrals = set_of(en_neutrals);
	l.conditions = set_of(en_conditions);
	l.instructions = set_of(en_instructions);
	l.leads = set_of(en_leads);
	l.removals = set_of(en_removals);
	l.phrasal = set_of(en_phrasal);
	l.particles_off = set_of(en_particles_off);
	l.pronouns = set_of(en_pronouns);
	l.by_means = set_of(en_by_means);
	l.ors = set_of(en_ors);
	l.additions = set_of(en_additions);
	l.removed = set_of(en_removed);
	l.thanks = set_of(en_thanks);
	l.history = set_of(en_history);
	l.general = set_of(en_general);
	l.tools = set_of(en_tools);
	l.others = set_of(en_others);
	l.files = set_of(en_files);
	l.not_rom = set_of(en_not_rom);
	l.sized_other = set_of(en_sized_other);
	l.rom = set_of(en_rom);
	l.to_patch = set_of(en_to_patch);
	l.other_headers = set_of(en_other_headers);
	l.header_parts = set_of(en_header_parts);
	l.turns = set_of(en_turns);
	l.ands = set_of(en_ands);
	return l;
}

language spanish()
{
	language l;
	l.name = "Spanish";
	l.spaced = true;
	l.header = set_of(es_header);
	l.with = set_of(es_with);
	l.without = set_of(es_without);
	l.none = set_of(es_none);
	l.mods = set_of(es_mods);
	l.have = set_of(es_have);
	l.needed = set_of(es_needed);
	l.negations = set_of(es_negations);
	l.auxiliaries = set_of(es_auxiliaries);
	l.failures = set_of(es_failures);
	l.acts = set_of(es_acts);
	l.fors = set_of(es_fors);
	l.guesses = set_of(es_guesses);
	l.neutrals = set_of(es_neutrals);
	l.conditions = set_of(es_conditions);
	l.instructions = set_of(es_instructions);
	l.leads = set_of(es_leads);
	l.removals = set_of(es_removals);
	l.pronouns = set_of(es_pronouns);
	l.by_means = set_of(es_by_means);
	l.ors = set_of(es_ors);
	l.additions = set_of(es_additions);
	l.removed = set_of(es_removed);
	l.thanks = set_of(es_thanks);
	l.history = set_of(es_history);
	l.general = set_of(es_general);
	l.tools = set_of(es_tools);
	l.others = set_of(es_others);
	l.files = set_of(es_files);
	l.not_rom = set_of(es_not_rom);
	l.sized_other = set_of(es_sized_other);
	l.rom = set_of(es_rom);
	l.other_headers = set_of(es_other_headers);
	l.turns = set_of(es_turns);
	l.ands = set_of(es_ands);
	return l;
}

language french()
{
	language l;
	l.name = "French";
	l.spaced = true;
	l.header = set_of(fr_header);
	l.with = set_of(fr_with);
	l.without = set_of(fr_without);
	l.none = set_of(fr_none);
	l.mods = set_of(fr_mods);
	l.have = set_of(fr_have);
	l.needed = set_of(fr_needed);
	l.negations = set_of(fr_negations);
	l.post_negations = set_of(fr_post_negations);
	l.auxiliaries = set_of(fr_auxiliaries);
	l.failures = set_of(fr_failures);
	l.acts = set_of(fr_acts);
	l.fors = set_of(fr_fors);
	l.guesses = set_of(fr_guesses);
	l.neutrals = set_of(fr_neutrals);
	l.conditions = set_of(fr_conditions);
	l.instructions = set_of(fr_instructions);
	l.leads = set_of(fr_leads);
	l.removals = set_of(fr_removals);
	l.pronouns = set_of(fr_pronouns);
	l.by_means = set_of(fr_by_means);
	l.ors = set_of(fr_ors);
	l.additions = set_of(fr_additions);
	l.removed = set_of(fr_removed);
	l.thanks = set_of(fr_thanks);
	l.history = set_of(fr_history);
	l.general = set_of(fr_general);
	l.tools = set_of(fr_tools);
	l.others = set_of(fr_others);
	l.files = set_of(fr_files);
	l.not_rom = set_of(fr_not_rom);
	l.sized_other = set_of(fr_sized_other);
	l.rom = set_of(fr_rom);
	l.other_headers = set_of(fr_other_headers);
	l.turns = set_of(fr_turns);
	l.ands = set_of(fr_ands);
	return l;
}

language portuguese()
{
	language l;
	l.name = "Portuguese";
	l.spaced = true;
	l.header = set_of(pt_header);
	l.with = set_of(pt_with);
	l.without = set_of(pt_without);
	l.none = set_of(pt_none);
	l.mods = set_of(pt_mods);
	l.have = set_of(pt_have);
	l.needed = set_of(pt_needed);
	l.negations = set_of(pt_negations);
	l.auxiliaries = set_of(pt_auxiliaries);
	l.failures = set_of(pt_failures);
	l.acts = set_of(pt_acts);
	l.fors = set_of(pt_fors);
	l.guesses = set_of(pt_guesses);
	l.neutrals = set_of(pt_neutrals);
	l.conditions = set_of(pt_conditions);
	l.instructions = set_of(pt_instructions);
	l.leads = set_of(pt_leads);
	l.removals = set_of(pt_removals);
	l.pronouns = set_of(pt_pronouns);
	l.by_means = set_of(pt_by_means);
	l.ors = set_of(pt_ors);
	l.additions = set_of(pt_additions);
	l.removed = set_of(pt_removed);
	l.thanks = set_of(pt_thanks);
	l.history = set_of(pt_history);
	l.general = set_of(pt_general);
	l.tools = set_of(pt_tools);
	l.others = set_of(pt_others);
	l.files = set_of(pt_files);
	l.not_rom = set_of(pt_not_rom);
	l.sized_other = set_of(pt_sized_other);
	l.rom = set_of(pt_rom);
	l.other_headers = set_of(pt_other_headers);
	l.turns = set_of(pt_turns);
	l.ands = set_of(pt_ands);
	return l;
}

language german()
{
	language l;
	l.name = "German";
	l.spaced = true;
	l.header = set_of(de_header);
	l.with = set_of(de_with);
	l.without = set_of(de_without);
	l.none = set_of(de_none);
	l.mods = set_of(de_mods);
	l.have = set_of(de_have);
	l.needed = set_of(de_needed);
	l.negations = set_of(de_negations);
	l.post_negations = set_of(de_post_negations);
	l.auxiliaries = set_of(de_auxiliaries);
	l.failures = set_of(de_failures);
	l.acts = set_of(de_acts);
	l.fors = set_of(de_fors);
	l.guesses = set_of(de_guesses);
	l.neutrals = set_of(de_neutrals);
	l.conditions = set_of(de_conditions);
	l.instructions = set_of(de_instructions);
	l.leads = set_of(de_leads);
	l.removals = set_of(de_removals);
	l.pronouns = set_of(de_pronouns);
	l.by_means = set_of(de_by_means);
	l.ors = set_of(de_ors);
	l.additions = set_of(de_additions);
	l.removed = set_of(de_removed);
	l.thanks = set_of(de_thanks);
	l.history = set_of(de_history);
	l.general = set_of(de_general);
	l.tools = set_of(de_tools);
	l.others = set_of(de_others);
	l.files = set_of(de_files);
	l.not_rom = set_of(de_not_rom);
	l.sized_other = set_of(de_sized_other);
	l.rom = set_of(de_rom);
	l.other_headers = set_of(de_other_headers);
	l.turns = set_of(de_turns);
	l.ands = set_of(de_ands);
	return l;
}

language italian()
{
	language l;
	l.name = "Italian";
	l.spaced = true;
	l.header = set_of(it_header);
	l.with = set_of(it_with);
	l.without = set_of(it_without);
	l.none = set_of(it_none);
	l.mods = set_of(it_mods);
	l.have = set_of(it_have);
	l.needed = set_of(it_needed);
	l.negations = set_of(it_negations);
	l.auxiliaries = set_of(it_auxiliaries);
	l.failures = set_of(it_failures);
	l.acts = set_of(it_acts);
	l.fors = set_of(it_fors);
	l.guesses = set_of(it_guesses);
	l.neutrals = set_of(it_neutrals);
	l.conditions = set_of(it_conditions);
	l.instructions = set_of(it_instructions);
	l.leads = set_of(it_leads);
	l.removals = set_of(it_removals);
	l.pronouns = set_of(it_pronouns);
	l.by_means = set_of(it_by_means);
	l.ors = set_of(it_ors);
	l.additions = set_of(it_additions);
	l.removed = set_of(it_removed);
	l.thanks = set_of(it_thanks);
	l.history = set_of(it_history);
	l.general = set_of(it_general);
	l.tools = set_of(it_tools);
	l.others = set_of(it_others);
	l.files = set_of(it_files);
	l.not_rom = set_of(it_not_rom);
	l.sized_other = set_of(it_sized_other);
	l.rom = set_of(it_rom);
	l.other_headers = set_of(it_other_headers);
	l.turns = set_of(it_turns);
	l.ands = set_of(it_ands);
	return l;
}

language japanese()
{
	language l;
	l.name = "Japanese";
	l.spaced = false;
	l.header = set_of(ja_header);
	l.particles = set_of(ja_particles);
	l.have = set_of(ja_have);
	l.with = set_of(ja_with);
	l.without = set_of(ja_without);
	l.none = set_of(ja_none);
	l.negations = set_of(ja_negations);
	l.failures = set_of(ja_failures);
	l.guesses = set_of(ja_guesses);
	l.neutrals = set_of(ja_neutrals);
	l.conditions = set_of(ja_conditions);
	l.instructions = set_of(ja_instructions);
	l.removals = set_of(ja_removals);
	l.additions = set_of(ja_additions);
	l.removed = set_of(ja_removed);
	l.done = set_of(ja_done);
	l.thanks = set_of(ja_thanks);
	l.history = set_of(ja_history);
	l.general = set_of(ja_general);
	l.tools = set_of(ja_tools);
	l.not_rom = set_of(ja_not_rom);
	l.other_headers = set_of(ja_other_headers);
	return l;
}

const language langs[] = {english(), spanish(), french(), portuguese(), german(), italian(), japanese()};

// The markers of names and readmes alike, written whole.
list marks_with = {"headered", "withheader", "forheadered"};
list marks_without = {"unheadered", "nonheadered", "noheadered", "headerless", "noheader", "noheaders",
                      "nonheader", "unheader", "nohdr", "nonhdr", "nohead", "beheaded", "deheadered",
                      "withoutheader", "headerfree", "hdrless"};
list sufs_with = {"h", "hdr"};
list sufs_without = {"nh", "n", "uh", "nohdr"};
list name_negs = {"un", "non", "no", "without"};
list name_withs = {"with"};
list name_headers = {"header", "headers", "headered", "hdr"};
list name_fills = {"a", "the", "copier", "smc"};
list abbrevs = {"e.g", "i.e", "etc", "vs", "mr", "mrs", "dr", "no", "approx", "ver", "v", "cf", "fig", "st",
                "jr", "ca", "inc", "ltd", "vol", "u.s", "u.k"};
list keys_not = {"header", "headers", "headered", "note", "notes", "size", "rom", "file", "files", "name",
                 "patch", "patches", "version", "title"};
list keys_size = {"size", "file size", "rom size", "filesize", "romsize", "actual size", "tamaño", "taille",
                  "tamanho", "größe", "dimensione"};
list none_values = {"none", "no", "not", "absent", "removed", "n", "false", "ninguna", "aucun", "nein",
                    "nessuna", "nenhum", "なし", "無し"};
list some_values = {"yes", "smc", "swc", "fig", "present", "512", "0x200", "included", "true", "sí", "oui",
                    "ja", "sim", "あり", "有り"};

// Whether a and b differ by one letter put in, taken out, changed, or two
// neighbours swapped, past their first two: a word that begins otherwise
// is another word ("sheadered").
bool one_apart(std::string_view a, std::string_view b)
{
	if (a.size() > b.size())
		std::swap(a, b);
	if (b.size() - a.size() > 1 || a.size() < 2 || a.substr(0, 2) != b.substr(0, 2))
		return false;
	size_t i = 0;
	while (i < a.size() && a[i] == b[i])
		i++;
	if (i == a.size())
		return true;
	if (a.size() == b.size())
		return a.substr(i + 1) == b.substr(i + 1) ||
		       (i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && a.substr(i + 2) == b.substr(i + 2));
	return a.substr(i) == b.substr(i + 1);
}

// A misspelling is only read for long markers: a letter off a short one
// is another word ("header" and "headed").
const size_t misspelt_least = 8;

} // namespace

const language_list languages = {std::begin(langs), std::end(langs)};
const word_set markers_with = set_of(marks_with), markers_without = set_of(marks_without);
const word_set suffixes_with = set_of(sufs_with), suffixes_without = set_of(sufs_without);
const word_set name_negations = set_of(name_negs), name_with = set_of(name_withs);
const word_set name_header = set_of(name_headers), name_fillers = set_of(name_fills);
const word_set abbreviations = set_of(abbrevs), not_keys = set_of(keys_not), size_keys = set_of(keys_size);
const word_set header_none = set_of(none_values), header_some = set_of(some_values);

bool in_set(std::string_view w, const word_set &s)
{
	for (const char *x : s)
		if (w == x)
			return true;
	return false;
}

pointing marker_way(std::string_view word)
{
	std::string w;
	for (char c : word)
		if (c != '-' && c != '_')
			w += c;
	if (in_set(w, markers_without))
		return points_without;
	if (in_set(w, markers_with))
		return points_with;
	if (w.size() < misspelt_least - 1 || w.find("he") == std::string::npos)
		return points_neither;
	// A misspelling: one letter off a marker, and off none of the other way.
	bool with = false, without = false;
	for (const char *m : markers_with)
		with |= std::string_view(m).size() >= misspelt_least && one_apart(w, m);
	for (const char *m : markers_without)
		without |= std::string_view(m).size() >= misspelt_least && one_apart(w, m);
	return with == without ? points_neither : with ? points_with : points_without;
}
