<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Application</name>
    <message>
        <source>Tarnwick runs already in this folder (process %1) as the headless monitor, which has no window to bring forward.</source>
        <extracomment>%1: the number of the running process</extracomment>
        <translation>Tarnwick läuft in diesem Ordner bereits (Prozess %1) als Überwachung ohne Oberfläche; sie hat kein Fenster, das in den Vordergrund geholt werden kann.</translation>
    </message>
    <message>
        <source>Tarnwick runs already in this folder (process %1).</source>
        <translation>Tarnwick läuft in diesem Ordner bereits (Prozess %1).</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be read: %2. Tarnwick starts with an empty device list; the devices you add are saved to &quot;%3&quot;.</source>
        <extracomment>%1: the device list&apos;s file, %2: why it cannot be read, %3: the file this session&apos;s list goes to</extracomment>
        <translation>&quot;%1&quot; kann nicht gelesen werden: %2. Tarnwick startet mit einer leeren Geräteliste; die Geräte, die Sie hinzufügen, werden in &quot;%3&quot; gespeichert.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be read completely: %2. Tarnwick shows the devices it could read; before the list is saved, the file is kept beside it as &quot;%3&quot;.</source>
        <translation>&quot;%1&quot; konnte nicht vollständig gelesen werden: %2. Tarnwick zeigt die Geräte, die gelesen werden konnten; bevor die Liste gespeichert wird, wird die Datei daneben als &quot;%3&quot; aufbewahrt.</translation>
    </message>
    <message>
        <source>Device list - Tarnwick</source>
        <translation>Geräteliste - Tarnwick</translation>
    </message>
    <message>
        <source>Welcome to version %1</source>
        <extracomment>The balloon at start; %1: the program&apos;s version</extracomment>
        <translation>Willkommen bei Version %1</translation>
    </message>
</context>
<context>
    <name>AutostartEntry</name>
    <message>
        <source>&quot;%1&quot; is not a valid UTF-8 name</source>
        <extracomment>%1: a file or folder name</extracomment>
        <translation>&quot;%1&quot; ist kein gültiger UTF-8-Name</translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds a control character that a desktop entry cannot hold</source>
        <translation>&quot;%1&quot; enthält ein Steuerzeichen, das ein Desktop-Eintrag nicht enthalten kann</translation>
    </message>
    <message>
        <source>it could not be removed</source>
        <extracomment>Why the autostart entry could not be changed: it is the entry that could not be removed</extracomment>
        <translation>er ließ sich nicht entfernen</translation>
    </message>
</context>
<context>
    <name>DeviceFormLayout</name>
    <message>
        <source>IP</source>
        <extracomment>The label of the device&apos;s address field</extracomment>
        <translation>IP</translation>
    </message>
    <message>
        <source>Type</source>
        <extracomment>The label of the device type field (PC, AP, Router, Web)</extracomment>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Description</source>
        <extracomment>The label of the device&apos;s description field</extracomment>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Information on state change</source>
        <extracomment>The label of the check box: tell when the device&apos;s state changes</extracomment>
        <translation>Bei Zustandsänderung benachrichtigen</translation>
    </message>
</context>
<context>
    <name>DeviceStateWords</name>
    <message>
        <source>not yet probed</source>
        <extracomment>What a screen reader says of the state picture</extracomment>
        <translation>noch nicht geprüft</translation>
    </message>
    <message>
        <source>connected, slow</source>
        <extracomment>What a screen reader says of the state picture</extracomment>
        <translation>verbunden, langsam</translation>
    </message>
    <message>
        <source>connected</source>
        <extracomment>What a screen reader says of the state picture</extracomment>
        <translation>verbunden</translation>
    </message>
    <message>
        <source>disconnected</source>
        <extracomment>What a screen reader says of the state picture</extracomment>
        <translation>getrennt</translation>
    </message>
    <message>
        <source>disconnected, unreachable behind %1</source>
        <extracomment>What a screen reader says of the state picture; %1: the failed device</extracomment>
        <translation>getrennt, nicht erreichbar hinter %1</translation>
    </message>
</context>
<context>
    <name>DeviceSummary</name>
    <message numerus="yes">
        <source>%n devices: %1 connected%2, %3 disconnected</source>
        <extracomment>%2: how many of the connected devices are slow, &quot; (1 slow)&quot;, or nothing</extracomment>
        <translation>
            <numerusform>%n Gerät: %1 verbunden%2, %3 getrennt</numerusform>
            <numerusform>%n Geräte: %1 verbunden%2, %3 getrennt</numerusform>
        </translation>
    </message>
    <message>
        <source> (%1 slow)</source>
        <translation> (%1 langsam)</translation>
    </message>
    <message>
        <source>, %1 not yet probed</source>
        <translation>, %1 noch nicht geprüft</translation>
    </message>
    <message>
        <source>, %1 without an address</source>
        <translation>, %1 ohne Adresse</translation>
    </message>
</context>
<context>
    <name>DeviceTypeName</name>
    <message>
        <source>PC</source>
        <extracomment>A type of device: a computer</extracomment>
        <translation>PC</translation>
    </message>
    <message>
        <source>AP</source>
        <extracomment>A type of device: a wireless access point</extracomment>
        <translation>AP</translation>
    </message>
    <message>
        <source>Router</source>
        <extracomment>A type of device</extracomment>
        <translation>Router</translation>
    </message>
    <message>
        <source>Web</source>
        <extracomment>A type of device: a web server</extracomment>
        <translation>Web</translation>
    </message>
</context>
<context>
    <name>MaintenanceMark</name>
    <message>
        <source>In maintenance until %1</source>
        <extracomment>%1: the time, or the day and time, the maintenance window ends</extracomment>
        <translation>In Wartung bis %1</translation>
    </message>
</context>
<context>
    <name>MuteMark</name>
    <message>
        <source>Alerts muted until unmuted</source>
        <translation>Alarme stummgeschaltet, bis die Stummschaltung aufgehoben wird</translation>
    </message>
    <message>
        <source>Alerts muted until %1</source>
        <extracomment>%1: the time, or the day and time, the alerts are heard again</extracomment>
        <translation>Alarme stummgeschaltet bis %1</translation>
    </message>
</context>
<context>
    <name>Phrases</name>
    <message>
        <source>Device %1 state changed to: connected</source>
        <translation>Zustand von Gerät %1 geändert in: verbunden</translation>
    </message>
    <message>
        <source>Device %1 state changed to: disconnected</source>
        <translation>Zustand von Gerät %1 geändert in: getrennt</translation>
    </message>
    <message>
        <source>Device %1 added to list</source>
        <translation>Gerät %1 zur Liste hinzugefügt</translation>
    </message>
    <message>
        <source>Device %1 removed from list</source>
        <translation>Gerät %1 aus der Liste entfernt</translation>
    </message>
    <message>
        <source>Device %1 edited: %2</source>
        <translation>Gerät %1 bearbeitet: %2</translation>
    </message>
    <message>
        <source>Device %1 cannot be probed: %2</source>
        <translation>Gerät %1 kann nicht geprüft werden: %2</translation>
    </message>
    <message>
        <source>Device %1 is slow: %2</source>
        <translation>Gerät %1 ist langsam: %2</translation>
    </message>
    <message>
        <source>Device %1 is still slow: %2</source>
        <translation>Gerät %1 ist weiterhin langsam: %2</translation>
    </message>
    <message>
        <source>Device %1 is no longer slow: %2</source>
        <translation>Gerät %1 ist nicht mehr langsam: %2</translation>
    </message>
    <message>
        <source>%1 (unreachable, behind %2)</source>
        <translation>%1 (nicht erreichbar, hinter %2)</translation>
    </message>
    <message>
        <source>%1 (while Tarnwick was not running)</source>
        <translation>%1 (während Tarnwick nicht lief)</translation>
    </message>
    <message>
        <source>%1 (during maintenance)</source>
        <translation>%1 (während der Wartung)</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Alerts of %1 muted until %2</source>
        <translation>Alarme für %1 stummgeschaltet bis %2</translation>
    </message>
    <message>
        <source>Alerts of %1 unmuted</source>
        <translation>Stummschaltung der Alarme für %1 aufgehoben</translation>
    </message>
    <message>
        <source>Maintenance window for %1 added: %2</source>
        <translation>Wartungsfenster für %1 hinzugefügt: %2</translation>
    </message>
    <message>
        <source>Maintenance window for %1 removed: %2</source>
        <translation>Wartungsfenster für %1 entfernt: %2</translation>
    </message>
    <message>
        <source>%1 devices changed while Tarnwick was not running: %2</source>
        <translation>%1 Geräte haben sich geändert, während Tarnwick nicht lief: %2</translation>
    </message>
    <message numerus="yes">
        <source>%1, %n devices behind it unreachable</source>
        <translation>
            <numerusform>%1, %n Gerät dahinter nicht erreichbar</numerusform>
            <numerusform>%1, %n Geräte dahinter nicht erreichbar</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1: %2, %n devices behind it slow</source>
        <translation>
            <numerusform>%1: %2, %n Gerät dahinter langsam</numerusform>
            <numerusform>%1: %2, %n Geräte dahinter langsam</numerusform>
        </translation>
    </message>
    <message>
        <source>cannot be probed: %1</source>
        <translation>kann nicht geprüft werden: %1</translation>
    </message>
    <message>
        <source>is slow: %1</source>
        <translation>ist langsam: %1</translation>
    </message>
    <message>
        <source>is still slow: %1</source>
        <translation>ist weiterhin langsam: %1</translation>
    </message>
    <message>
        <source>is no longer slow: %1</source>
        <translation>ist nicht mehr langsam: %1</translation>
    </message>
    <message>
        <source>average %1 ms, loss %2 % over the last %3 probes</source>
        <translation>Durchschnitt %1 ms, Verlust %2 % bei den letzten %3 Prüfungen</translation>
    </message>
    <message>
        <source>average %1 ms over the last %2 replies</source>
        <translation>Durchschnitt %1 ms bei den letzten %2 Antworten</translation>
    </message>
    <message>
        <source>loss %1 % over the last %2 probes</source>
        <translation>Verlust %1 % bei den letzten %2 Prüfungen</translation>
    </message>
    <message>
        <source>Test alert: %1</source>
        <translation>Testalarm: %1</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>all devices</source>
        <translation>alle Geräte</translation>
    </message>
    <message>
        <source>unmuted</source>
        <translation>auf Weiteres</translation>
    </message>
    <message>
        <source>Device connected</source>
        <translation>Gerät verbunden</translation>
    </message>
    <message>
        <source>Device Disconnected</source>
        <translation>Gerät getrennt</translation>
    </message>
    <message>
        <source>Device slow</source>
        <translation>Gerät langsam</translation>
    </message>
    <message>
        <source>Device no longer slow</source>
        <translation>Gerät nicht mehr langsam</translation>
    </message>
    <message>
        <source>Devices changed while Tarnwick was not running</source>
        <translation>Geräte geändert, während Tarnwick nicht lief</translation>
    </message>
    <message>
        <source>Alerts are not posted: &quot;Post alerts to&quot; takes an http or https URL.</source>
        <translation>Alarme werden nicht gesendet: &quot;Alarme senden an&quot; erwartet eine http- oder https-URL.</translation>
    </message>
    <message>
        <source>the webhook</source>
        <translation>den Webhook</translation>
    </message>
    <message>
        <source>the command</source>
        <translation>den Befehl</translation>
    </message>
    <message>
        <source>no Apprise URL is set</source>
        <translation>keine Apprise-URL festgelegt</translation>
    </message>
    <message>
        <source>apprise crashed</source>
        <translation>apprise ist abgestürzt</translation>
    </message>
    <message>
        <source>&quot;Post alerts to&quot; takes an http or https URL.</source>
        <translation>&quot;Alarme senden an&quot; erwartet eine http- oder https-URL.</translation>
    </message>
    <message>
        <source>No alert channel is set.</source>
        <translation>Kein Alarmkanal festgelegt.</translation>
    </message>
    <message>
        <source>The webhook took the test alert.</source>
        <translation>Der Webhook hat den Testalarm angenommen.</translation>
    </message>
    <message>
        <source>Apprise took the test alert.</source>
        <translation>Apprise hat den Testalarm angenommen.</translation>
    </message>
    <message>
        <source>not sent</source>
        <translation>nicht gesendet</translation>
    </message>
    <message>
        <source>no reply</source>
        <translation>keine Antwort</translation>
    </message>
    <message>
        <source>not asked yet</source>
        <translation>noch nicht abgefragt</translation>
    </message>
    <message>
        <source>New device on the network</source>
        <translation>Neues Gerät im Netzwerk</translation>
    </message>
    <message>
        <source>Hardware address changed</source>
        <translation>Hardware-Adresse geändert</translation>
    </message>
    <message>
        <source>Hardware answering for many addresses</source>
        <translation>Hardware antwortet für viele Adressen</translation>
    </message>
    <message>
        <source>%1; %2</source>
        <translation>%1; %2</translation>
    </message>
    <message>
        <source>The alert command &quot;%1&quot; cannot be run: %2</source>
        <translation>Der Alarmbefehl &quot;%1&quot; kann nicht ausgeführt werden: %2</translation>
    </message>
    <message>
        <source>The alert command &quot;%1&quot; was still running and was stopped.</source>
        <translation>Der Alarmbefehl &quot;%1&quot; lief noch und wurde abgebrochen.</translation>
    </message>
    <message>
        <source>the alert command &quot;%1&quot; cannot be run</source>
        <translation>der Alarmbefehl &quot;%1&quot; kann nicht ausgeführt werden</translation>
    </message>
    <message>
        <source>the alert command &quot;%1&quot; could not start: %2</source>
        <translation>der Alarmbefehl &quot;%1&quot; konnte nicht gestartet werden: %2</translation>
    </message>
    <message>
        <source>The alert command &quot;%1&quot; did not end within %2 s and was stopped.</source>
        <translation>Der Alarmbefehl &quot;%1&quot; endete nicht innerhalb von %2 s und wurde abgebrochen.</translation>
    </message>
    <message>
        <source>The alert command &quot;%1&quot; crashed.</source>
        <translation>Der Alarmbefehl &quot;%1&quot; ist abgestürzt.</translation>
    </message>
    <message>
        <source>The alert command &quot;%1&quot; failed with exit status %2.</source>
        <translation>Der Alarmbefehl &quot;%1&quot; ist fehlgeschlagen, Exit-Status %2.</translation>
    </message>
    <message numerus="yes">
        <source>The alert command &quot;%1&quot; said %n lines before these.</source>
        <translation>
            <numerusform>Der Alarmbefehl &quot;%1&quot; gab vor diesen Zeilen %n weitere Zeile aus.</numerusform>
            <numerusform>Der Alarmbefehl &quot;%1&quot; gab vor diesen Zeilen %n weitere Zeilen aus.</numerusform>
        </translation>
    </message>
    <message>
        <source>The alert command &quot;%1&quot; said: %2</source>
        <translation>Der Alarmbefehl &quot;%1&quot; gab aus: %2</translation>
    </message>
    <message>
        <source>The alert command &quot;%1&quot; ran.</source>
        <translation>Der Alarmbefehl &quot;%1&quot; wurde ausgeführt.</translation>
    </message>
    <message>
        <source>Alerts for %1 are kept until the setting can be read.</source>
        <translation>Alarme für %1 werden aufbewahrt, bis die Einstellung gelesen werden kann.</translation>
    </message>
    <message>
        <source>The setting for %1 can be read again; the alerts kept for it go out.</source>
        <translation>Die Einstellung für %1 kann wieder gelesen werden; die dafür aufbewahrten Alarme werden gesendet.</translation>
    </message>
    <message>
        <source>%1 alerts were dropped while the channel was down</source>
        <translation>%1 Alarme wurden verworfen, während der Kanal ausgefallen war</translation>
    </message>
    <message>
        <source>More than %1 alerts waited for %2; the oldest are dropped, and one alert says how many.</source>
        <translation>Mehr als %1 Alarme warteten auf %2; die ältesten werden verworfen, und ein Alarm nennt ihre Anzahl.</translation>
    </message>
    <message numerus="yes">
        <source>%n alerts waiting for %1; they go out when Tarnwick starts again.</source>
        <translation>
            <numerusform>%n Alarm wartet auf %1; er wird gesendet, wenn Tarnwick wieder startet.</numerusform>
            <numerusform>%n Alarme warten auf %1; sie werden gesendet, wenn Tarnwick wieder startet.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n alerts for %1 could not be kept in &quot;%2&quot; (%3) and are lost as Tarnwick ends.</source>
        <translation>
            <numerusform>%n Alarm für %1 konnte nicht in &quot;%2&quot; aufbewahrt werden (%3) und geht beim Beenden von Tarnwick verloren.</numerusform>
            <numerusform>%n Alarme für %1 konnten nicht in &quot;%2&quot; aufbewahrt werden (%3) und gehen beim Beenden von Tarnwick verloren.</numerusform>
        </translation>
    </message>
    <message>
        <source>Alerts go out through %1 again.</source>
        <translation>Alarme werden wieder über %1 gesendet.</translation>
    </message>
    <message>
        <source>Gave up sending the alert &quot;%1&quot; of %2 through %3: %4.</source>
        <translation>Senden des Alarms &quot;%1&quot; vom %2 über %3 aufgegeben: %4.</translation>
    </message>
    <message>
        <source>Alerts for %1 wait: %2. They are tried again; one that cannot be sent for a day is given up.</source>
        <translation>Alarme für %1 warten: %2. Sie werden erneut versucht; ein Alarm, der einen Tag lang nicht gesendet werden kann, wird aufgegeben.</translation>
    </message>
    <message>
        <source>Alerts waiting to be sent are kept in &quot;%1&quot; again.</source>
        <translation>Zu sendende Alarme werden wieder in &quot;%1&quot; aufbewahrt.</translation>
    </message>
    <message numerus="yes">
        <source>%n alerts waited to be sent through the %1, which is no longer set up; dropped.</source>
        <translation>
            <numerusform>%n Alarm wartete auf das Senden über den Kanal %1, der nicht mehr eingerichtet ist; verworfen.</numerusform>
            <numerusform>%n Alarme warteten auf das Senden über den Kanal %1, der nicht mehr eingerichtet ist; verworfen.</numerusform>
        </translation>
    </message>
    <message>
        <source>Alerts in &quot;%1&quot; that cannot be read are kept aside in it (the table &quot;unreadable&quot;) and not sent.</source>
        <translation>Alarme in &quot;%1&quot;, die nicht gelesen werden können, werden darin beiseitegelegt (in der Tabelle &quot;unreadable&quot;) und nicht gesendet.</translation>
    </message>
    <message>
        <source>Alerts waiting in &quot;%1&quot; cannot be read for now (%2); they are read again later.</source>
        <translation>In &quot;%1&quot; wartende Alarme können vorerst nicht gelesen werden (%2); sie werden später erneut gelesen.</translation>
    </message>
    <message>
        <source>The outbox &quot;%1&quot; could not be used (%2); it was moved aside as &quot;%3&quot; and a new one started.</source>
        <translation>Der Postausgang &quot;%1&quot; konnte nicht verwendet werden (%2); er wurde als &quot;%3&quot; beiseitegelegt und ein neuer angelegt.</translation>
    </message>
    <message>
        <source>Alerts waiting to be sent cannot be kept in &quot;%1&quot; for now (%2); they wait in memory, and the file is tried again.</source>
        <translation>Zu sendende Alarme können vorerst nicht in &quot;%1&quot; aufbewahrt werden (%2); sie warten im Speicher, und die Datei wird erneut versucht.</translation>
    </message>
    <message>
        <source>Alerts are not sent through Apprise: &quot;%1&quot; is not an Apprise URL (each begins with its service, as in ntfys:// or mailtos://).</source>
        <translation>Alarme werden nicht über Apprise gesendet: &quot;%1&quot; ist keine Apprise-URL (jede beginnt mit ihrem Dienst, etwa ntfys:// oder mailtos://).</translation>
    </message>
    <message>
        <source>the program %1 is not installed: install the package apprise to send alerts through Apprise</source>
        <translation>das Programm %1 ist nicht installiert: Installieren Sie das Paket apprise, um Alarme über Apprise zu senden</translation>
    </message>
    <message>
        <source>%1 cannot be started: %2</source>
        <translation>%1 kann nicht gestartet werden: %2</translation>
    </message>
    <message>
        <source>apprise did not end within %1 s and was stopped</source>
        <translation>apprise endete nicht innerhalb von %1 s und wurde abgebrochen</translation>
    </message>
    <message>
        <source>apprise crashed: %1</source>
        <translation>apprise ist abgestürzt: %1</translation>
    </message>
    <message>
        <source>apprise failed with exit status %1</source>
        <translation>apprise ist fehlgeschlagen, Exit-Status %1</translation>
    </message>
    <message>
        <source>apprise failed with exit status %1: %2</source>
        <translation>apprise ist fehlgeschlagen, Exit-Status %1: %2</translation>
    </message>
    <message>
        <source>the webhook at %1 answered %2 without saying where to</source>
        <translation>der Webhook unter %1 antwortete %2, ohne ein Ziel zu nennen</translation>
    </message>
    <message>
        <source>the webhook at %1 answered %2 to %3; set that address if it moved</source>
        <translation>der Webhook unter %1 antwortete %2 mit Verweis auf %3; tragen Sie diese Adresse ein, falls er umgezogen ist</translation>
    </message>
    <message>
        <source>the webhook at %1 answered HTTP %2</source>
        <translation>der Webhook unter %1 antwortete mit HTTP %2</translation>
    </message>
    <message>
        <source>the webhook at %1 did not answer within %2 s</source>
        <translation>der Webhook unter %1 antwortete nicht innerhalb von %2 s</translation>
    </message>
    <message>
        <source>the webhook at %1 cannot be reached: %2</source>
        <translation>der Webhook unter %1 ist nicht erreichbar: %2</translation>
    </message>
    <message>
        <source>The network is watched for new devices every %1 s.</source>
        <translation>Das Netzwerk wird alle %1 s auf neue Geräte überwacht.</translation>
    </message>
    <message>
        <source>The networks to watch cannot be used: %1. The watch waits for a setting it can use.</source>
        <translation>Die zu überwachenden Netzwerke können nicht verwendet werden: %1. Die Überwachung wartet auf eine verwendbare Einstellung.</translation>
    </message>
    <message>
        <source>%1 more new devices in this round are not told one by one; the Network tab lists them.</source>
        <translation>%1 weitere neue Geräte in diesem Durchgang werden nicht einzeln gemeldet; die Registerkarte &quot;Netzwerk&quot; listet sie auf.</translation>
    </message>
    <message>
        <source>%1 more addresses answered from other hardware in this round; they are not told one by one.</source>
        <translation>%1 weitere Adressen antworteten in diesem Durchgang von anderer Hardware; sie werden nicht einzeln gemeldet.</translation>
    </message>
    <message>
        <source>New device %1 (%2)</source>
        <translation>Neues Gerät %1 (%2)</translation>
    </message>
    <message>
        <source>%1 answers from %2 (was %3)</source>
        <translation>%1 antwortet von %2 (vorher %3)</translation>
    </message>
    <message>
        <source>%1; both answer: possibly spoofed</source>
        <translation>%1; beide antworten: möglicherweise gefälscht</translation>
    </message>
    <message>
        <source>%1; %2 still answers at %3: possibly spoofed</source>
        <translation>%1; %2 antwortet weiterhin unter %3: möglicherweise gefälscht</translation>
    </message>
    <message>
        <source>%1 answers for %2 addresses, as a proxy-ARP router does; its addresses are not told one by one</source>
        <translation>%1 antwortet für %2 Adressen, wie es ein Proxy-ARP-Router tut; seine Adressen werden nicht einzeln gemeldet</translation>
    </message>
    <message numerus="yes">
        <source>Watching %1: %n devices seen</source>
        <translation>
            <numerusform>Überwachung von %1: %n Gerät gesehen</numerusform>
            <numerusform>Überwachung von %1: %n Geräte gesehen</numerusform>
        </translation>
    </message>
    <message>
        <source>no ARP: %1</source>
        <translation>kein ARP: %1</translation>
    </message>
    <message>
        <source>message too long; path MTU %1</source>
        <translation>Nachricht zu lang; Pfad-MTU %1</translation>
    </message>
    <message>
        <source>%1, from %2</source>
        <translation>%1, von %2</translation>
    </message>
    <message>
        <source>Present, no echo reply: the host answers ARP on the local link</source>
        <translation>Vorhanden, keine Echo-Antwort: Der Host antwortet auf ARP im lokalen Netz</translation>
    </message>
    <message>
        <source>The network watch is off.</source>
        <translation>Die Netzwerküberwachung ist ausgeschaltet.</translation>
    </message>
    <message>
        <source>Watching the network</source>
        <translation>Netzwerk wird überwacht</translation>
    </message>
    <message>
        <source>fragment reassembly time exceeded</source>
        <translation>Zeit für das Zusammensetzen der Fragmente überschritten</translation>
    </message>
    <message>
        <source>time to live exceeded</source>
        <translation>Lebensdauer (TTL) überschritten</translation>
    </message>
    <message>
        <source>network unreachable</source>
        <translation>Netzwerk nicht erreichbar</translation>
    </message>
    <message>
        <source>host unreachable</source>
        <translation>Host nicht erreichbar</translation>
    </message>
    <message>
        <source>protocol unreachable</source>
        <translation>Protokoll nicht erreichbar</translation>
    </message>
    <message>
        <source>port unreachable</source>
        <translation>Port nicht erreichbar</translation>
    </message>
    <message>
        <source>fragmentation needed</source>
        <translation>Fragmentierung erforderlich</translation>
    </message>
    <message>
        <source>source route failed</source>
        <translation>Quellroute fehlgeschlagen</translation>
    </message>
    <message>
        <source>destination network unknown</source>
        <translation>Zielnetzwerk unbekannt</translation>
    </message>
    <message>
        <source>destination host unknown</source>
        <translation>Zielhost unbekannt</translation>
    </message>
    <message>
        <source>source host isolated</source>
        <translation>Quellhost isoliert</translation>
    </message>
    <message>
        <source>network administratively prohibited</source>
        <translation>Netzwerk administrativ gesperrt</translation>
    </message>
    <message>
        <source>host administratively prohibited</source>
        <translation>Host administrativ gesperrt</translation>
    </message>
    <message>
        <source>network unreachable for type of service</source>
        <translation>Netzwerk für diesen Diensttyp nicht erreichbar</translation>
    </message>
    <message>
        <source>host unreachable for type of service</source>
        <translation>Host für diesen Diensttyp nicht erreichbar</translation>
    </message>
    <message>
        <source>communication administratively prohibited</source>
        <translation>Kommunikation administrativ gesperrt</translation>
    </message>
    <message>
        <source>host precedence violation</source>
        <translation>Verletzung der Host-Priorität</translation>
    </message>
    <message>
        <source>precedence cutoff in effect</source>
        <translation>Mindestpriorität unterschritten</translation>
    </message>
    <message>
        <source>destination unreachable</source>
        <translation>Ziel nicht erreichbar</translation>
    </message>
    <message>
        <source>hop limit exceeded</source>
        <translation>Hop-Limit überschritten</translation>
    </message>
    <message>
        <source>packet too big</source>
        <translation>Paket zu groß</translation>
    </message>
    <message>
        <source>no route to destination</source>
        <translation>keine Route zum Ziel</translation>
    </message>
    <message>
        <source>beyond scope of source address</source>
        <translation>außerhalb des Gültigkeitsbereichs der Quelladresse</translation>
    </message>
    <message>
        <source>address unreachable</source>
        <translation>Adresse nicht erreichbar</translation>
    </message>
    <message>
        <source>source address failed ingress/egress policy</source>
        <translation>Quelladresse verstößt gegen Eingangs-/Ausgangsrichtlinie</translation>
    </message>
    <message>
        <source>reject route to destination</source>
        <translation>Route zum Ziel weist Pakete ab</translation>
    </message>
    <message>
        <source>name not found</source>
        <translation>Name nicht gefunden</translation>
    </message>
    <message>
        <source>no answer from the name server in time</source>
        <translation>keine rechtzeitige Antwort vom Namensserver</translation>
    </message>
    <message>
        <source>connection refused</source>
        <translation>Verbindung abgelehnt</translation>
    </message>
    <message>
        <source>not on a local link</source>
        <translation>nicht im lokalen Netz</translation>
    </message>
    <message>
        <source>no ARP for IPv6 addresses</source>
        <translation>kein ARP für IPv6-Adressen</translation>
    </message>
    <message>
        <source>Application &quot;Tarnwick&quot; closed</source>
        <translation>Anwendung &quot;Tarnwick&quot; beendet</translation>
    </message>
    <message>
        <source>Application &quot;Tarnwick&quot; started</source>
        <translation>Anwendung &quot;Tarnwick&quot; gestartet</translation>
    </message>
    <message>
        <source>0.0.0.0 stands for no device at all; type the device&apos;s own address.</source>
        <translation>0.0.0.0 steht für gar kein Gerät; geben Sie die eigene Adresse des Geräts ein.</translation>
    </message>
    <message>
        <source>:: stands for no device at all; type the device&apos;s own address.</source>
        <translation>:: steht für gar kein Gerät; geben Sie die eigene Adresse des Geräts ein.</translation>
    </message>
    <message>
        <source>Type the device&apos;s address: an IPv4 address such as 192.168.1.20, an IPv6 address such as fd00::20, or a host name.</source>
        <translation>Geben Sie die Adresse des Geräts ein: eine IPv4-Adresse wie 192.168.1.20, eine IPv6-Adresse wie fd00::20 oder einen Hostnamen.</translation>
    </message>
    <message>
        <source>ARP is for IPv4 addresses only.</source>
        <translation>ARP gibt es nur für IPv4-Adressen.</translation>
    </message>
    <message>
        <source>it is empty</source>
        <translation>die Datei ist leer</translation>
    </message>
    <message>
        <source>it does not exist</source>
        <translation>die Datei existiert nicht</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>es ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>it holds bytes that are not UTF-8, read as Latin-1 characters</source>
        <translation>die Datei enthält Nicht-UTF-8-Bytes, die als Latin-1-Zeichen gelesen wurden</translation>
    </message>
    <message>
        <source>its reading was given up before the end</source>
        <translation>das Lesen wurde vor dem Ende abgebrochen</translation>
    </message>
    <message>
        <source>The window needs a start and an end.</source>
        <translation>Das Wartungsfenster braucht einen Beginn und ein Ende.</translation>
    </message>
    <message>
        <source>The end must be after the start.</source>
        <translation>Das Ende muss nach dem Beginn liegen.</translation>
    </message>
    <message>
        <source>Choose at least one day of the week.</source>
        <translation>Wählen Sie mindestens einen Wochentag.</translation>
    </message>
    <message>
        <source>The window needs a start and an end time.</source>
        <translation>Das Wartungsfenster braucht eine Beginn- und eine Endzeit.</translation>
    </message>
    <message>
        <source>The start and the end time must differ.</source>
        <translation>Beginn- und Endzeit müssen sich unterscheiden.</translation>
    </message>
    <message>
        <source>The window is over already.</source>
        <translation>Das Wartungsfenster ist bereits vorbei.</translation>
    </message>
    <message>
        <source>Mondays</source>
        <translation>Montags</translation>
    </message>
    <message>
        <source>Tuesdays</source>
        <translation>Dienstags</translation>
    </message>
    <message>
        <source>Wednesdays</source>
        <translation>Mittwochs</translation>
    </message>
    <message>
        <source>Thursdays</source>
        <translation>Donnerstags</translation>
    </message>
    <message>
        <source>Fridays</source>
        <translation>Freitags</translation>
    </message>
    <message>
        <source>Saturdays</source>
        <translation>Samstags</translation>
    </message>
    <message>
        <source>Sundays</source>
        <translation>Sonntags</translation>
    </message>
    <message>
        <source>Every day</source>
        <translation>Täglich</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an IPv4 address: %2 is above 255.</source>
        <translation>&quot;%1&quot; ist keine IPv4-Adresse: %2 ist größer als 255.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an IPv4 address: it takes four numbers from 0 to 255 with a dot between each two.</source>
        <translation>&quot;%1&quot; ist keine IPv4-Adresse: Diese besteht aus vier durch Punkte getrennten Zahlen von 0 bis 255.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an IPv6 address: it takes up to eight groups of hexadecimal digits with a colon between each two, such as fd00::20.</source>
        <translation>&quot;%1&quot; ist keine IPv6-Adresse: Diese besteht aus bis zu acht durch Doppelpunkte getrennten Gruppen von Hexadezimalziffern, etwa fd00::20.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; does not name an interface after its &quot;%&quot;.</source>
        <translation>&quot;%1&quot; nennt nach dem &quot;%&quot; keine Schnittstelle.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be reached: no interface %2 on this machine.</source>
        <translation>&quot;%1&quot; ist nicht erreichbar: Auf diesem Computer gibt es keine Schnittstelle %2.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a link-local address: add the interface it is reached on, such as %1%eth0.</source>
        <translation>&quot;%1&quot; ist eine Link-Local-Adresse: Fügen Sie die Schnittstelle an, über die sie erreicht wird, etwa %1%eth0.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is neither an IPv4 address nor a host name: a host name has only letters, digits and hyphens, in parts separated by dots.</source>
        <translation>&quot;%1&quot; ist weder eine IPv4-Adresse noch ein Hostname: Ein Hostname besteht nur aus Buchstaben, Ziffern und Bindestrichen, in durch Punkte getrennten Teilen.</translation>
    </message>
    <message>
        <source>The check &quot;%1&quot; is given twice.</source>
        <translation>Die Prüfung &quot;%1&quot; ist doppelt angegeben.</translation>
    </message>
    <message>
        <source>A device takes at most %1 checks.</source>
        <translation>Ein Gerät kann höchstens %1 Prüfungen haben.</translation>
    </message>
    <message>
        <source>Unknown check &quot;%1&quot;: the checks are echo, arp and tcp:PORT (1 to 65535).</source>
        <translation>Unbekannte Prüfung &quot;%1&quot;: Mögliche Prüfungen sind echo, arp und tcp:PORT (1 bis 65535).</translation>
    </message>
    <message>
        <source>the check &quot;%1&quot; cannot be read</source>
        <translation>die Prüfung &quot;%1&quot; kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>Check &quot;%1&quot;</source>
        <translation>Prüfung &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Payload: %1 bytes</source>
        <translation>Nutzdaten: %1 Bytes</translation>
    </message>
    <message>
        <source>Payload: %1 bytes, don&apos;t fragment</source>
        <translation>Nutzdaten: %1 Bytes, nicht fragmentieren</translation>
    </message>
    <message>
        <source>%1 – %2</source>
        <translation>%1 – %2</translation>
    </message>
    <message>
        <source>%1 %2–%3</source>
        <extracomment>A weekly maintenance window: the days it comes on (&quot;Mondays&quot;, &quot;Every day&quot;), its start and end times</extracomment>
        <translation>%1 %2–%3</translation>
    </message>
    <message>
        <source>%1, %2 %3–%4</source>
        <extracomment>A weekly maintenance window: the days it comes on (&quot;Mondays&quot;), its start and end times</extracomment>
        <translation>%1, %2 %3–%4</translation>
    </message>
    <message>
        <source>%1, %2, %3 %4–%5</source>
        <extracomment>A weekly maintenance window: the days it comes on (&quot;Mondays&quot;), its start and end times</extracomment>
        <translation>%1, %2, %3 %4–%5</translation>
    </message>
    <message>
        <source>%1, %2, %3, %4 %5–%6</source>
        <extracomment>A weekly maintenance window: the days it comes on (&quot;Mondays&quot;), its start and end times</extracomment>
        <translation>%1, %2, %3, %4 %5–%6</translation>
    </message>
    <message>
        <source>%1, %2, %3, %4, %5 %6–%7</source>
        <extracomment>A weekly maintenance window: the days it comes on (&quot;Mondays&quot;), its start and end times</extracomment>
        <translation>%1, %2, %3, %4, %5 %6–%7</translation>
    </message>
    <message>
        <source>%1, %2, %3, %4, %5, %6 %7–%8</source>
        <extracomment>A weekly maintenance window: the days it comes on (&quot;Mondays&quot;), its start and end times</extracomment>
        <translation>%1, %2, %3, %4, %5, %6 %7–%8</translation>
    </message>
    <message>
        <source>Search completed. Active: %1/%2 (%3%)</source>
        <translation>Suche abgeschlossen. Aktiv: %1/%2 (%3%)</translation>
    </message>
    <message>
        <source>Search stopped. Active: %1/%2 (%3%)</source>
        <translation>Suche angehalten. Aktiv: %1/%2 (%3%)</translation>
    </message>
    <message>
        <source>Present without echo reply: %1</source>
        <translation>Vorhanden ohne Echo-Antwort: %1</translation>
    </message>
    <message numerus="yes">
        <source>Neighbours found: %1 on %n links</source>
        <translation>
            <numerusform>Gefundene Nachbarn: %1 an %n Schnittstelle</numerusform>
            <numerusform>Gefundene Nachbarn: %1 an %n Schnittstellen</numerusform>
        </translation>
    </message>
    <message>
        <source>No ICMPv6 socket: %1</source>
        <translation>Kein ICMPv6-Socket: %1</translation>
    </message>
    <message>
        <source>The request could not be sent: %1</source>
        <translation>Die Anfrage konnte nicht gesendet werden: %1</translation>
    </message>
    <message>
        <source>With %1 devices, each is probed about every %2 s</source>
        <translation>Bei %1 Geräten wird jedes etwa alle %2 s geprüft</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an address to serve %2 at: %3</source>
        <translation>&quot;%1&quot; ist keine Adresse für %2: %3</translation>
    </message>
    <message>
        <source>damaged: %1</source>
        <translation>beschädigt: %1</translation>
    </message>
    <message>
        <source>%1, and it cannot be moved aside: %2</source>
        <translation>%1, und die Datei kann nicht beiseitegelegt werden: %2</translation>
    </message>
    <message>
        <source>%1; the folder &quot;%2&quot; cannot be written</source>
        <translation>%1; in den Ordner &quot;%2&quot; kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Settings changed: %1</source>
        <translation>Einstellungen geändert: %1</translation>
    </message>
    <message>
        <source>it is a link to %1, which does not exist</source>
        <translation>es ist eine Verknüpfung auf das nicht vorhandene Ziel %1</translation>
    </message>
    <message>
        <source>it is not well-formed XML: %1</source>
        <translation>die Datei ist kein wohlgeformtes XML: %1</translation>
    </message>
    <message>
        <source>its root element is not &quot;%1&quot;</source>
        <translation>das Wurzelelement ist nicht &quot;%1&quot;</translation>
    </message>
    <message>
        <source>a text in it is longer than %1 characters and was cut</source>
        <translation>ein Text darin ist länger als %1 Zeichen und wurde gekürzt</translation>
    </message>
    <message>
        <source>SQLite does not take the functions that add latency sketches</source>
        <translation>SQLite nimmt die Funktionen zum Addieren der Latenz-Sketches nicht an</translation>
    </message>
    <message>
        <source>written by a later version of Tarnwick</source>
        <translation>von einer neueren Version von Tarnwick geschrieben</translation>
    </message>
    <message>
        <source>the file cannot be written</source>
        <translation>die Datei kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>the port must be a number from 1 to 65535</source>
        <translation>der Port muss eine Zahl von 1 bis 65535 sein</translation>
    </message>
    <message>
        <source>only IPv6 addresses go in brackets</source>
        <translation>nur IPv6-Adressen stehen in eckigen Klammern</translation>
    </message>
    <message>
        <source>an IPv6 address goes in brackets, as in [::1]:9716</source>
        <translation>eine IPv6-Adresse steht in eckigen Klammern, etwa [::1]:9716</translation>
    </message>
    <message>
        <source>give an IPv4 address or an IPv6 address in brackets, not a name</source>
        <translation>geben Sie eine IPv4-Adresse oder eine IPv6-Adresse in eckigen Klammern an, keinen Namen</translation>
    </message>
    <message>
        <source>metrics</source>
        <translation>Metriken</translation>
    </message>
    <message>
        <source>Present, no echo reply</source>
        <translation>Vorhanden, keine Echo-Antwort</translation>
    </message>
    <message>
        <source>Timeout</source>
        <translation>Zeitüberschreitung</translation>
    </message>
    <message>
        <source>Socket error</source>
        <translation>Socket-Fehler</translation>
    </message>
    <message>
        <source>This computer has no default route.</source>
        <translation>Dieser Computer hat keine Standardroute.</translation>
    </message>
    <message>
        <source>The network interfaces cannot be read.</source>
        <translation>Die Netzwerkschnittstellen können nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The interface of the default route has no IPv4 network to scan.</source>
        <translation>Die Schnittstelle der Standardroute hat kein IPv4-Netzwerk zum Durchsuchen.</translation>
    </message>
    <message>
        <source>No link with IPv6 is up</source>
        <translation>Keine Netzwerkschnittstelle mit IPv6 ist aktiv</translation>
    </message>
    <message>
        <source>Test alert sent</source>
        <translation>Testalarm gesendet</translation>
    </message>
    <message>
        <source>directly</source>
        <translation>direkt</translation>
    </message>
    <message>
        <source>Path to %1 changed: %2 (was %3)</source>
        <translation>Weg zu %1 geändert: %2 (vorher %3)</translation>
    </message>
    <message>
        <source>via %1</source>
        <translation>über %1</translation>
    </message>
    <message>
        <source>%1, not in your list</source>
        <extracomment>A router on the way to devices that is no device of the list</extracomment>
        <translation>%1, nicht in Ihrer Liste</translation>
    </message>
    <message>
        <source>Path changed</source>
        <translation>Weg geändert</translation>
    </message>
</context>
<context>
    <name>SaveFileChooser</name>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
</context>
<context>
    <name>Tarnwick::AboutDialog</name>
    <message>
        <source>Tarnwick - About</source>
        <translation>Tarnwick - Über</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Tarnwick %1 (beta)

Written by the Tarnwick developers. Questions, ideas and bug reports are welcome on the project&apos;s repository page.

Tarnwick is free software: you can redistribute it and/or modify it under the terms of the GNU General Public License, version 3 or (at your option) any later version. It comes with no warranty.</source>
        <extracomment>%1: the program&apos;s version</extracomment>
        <translation>Tarnwick %1 (Beta)

Geschrieben von den Tarnwick-Entwicklern. Fragen, Ideen und Fehlerberichte sind auf der Repository-Seite des Projekts willkommen.

Tarnwick ist freie Software: Sie können sie unter den Bedingungen der GNU General Public License, Version 3 oder (nach Ihrer Wahl) jeder späteren Version, weitergeben und/oder verändern. Sie wird ohne jede Gewährleistung bereitgestellt.</translation>
    </message>
</context>
<context>
    <name>Tarnwick::AddDeviceDialog</name>
    <message>
        <source>Add Device - Tarnwick</source>
        <translation>Gerät hinzufügen - Tarnwick</translation>
    </message>
    <message>
        <source>Check</source>
        <extracomment>The label of the field that chooses how the device is checked</extracomment>
        <translation>Prüfung</translation>
    </message>
    <message>
        <source>More checks</source>
        <translation>Weitere Prüfungen</translation>
    </message>
    <message>
        <source>Slow when</source>
        <extracomment>The label of the limits past which the device counts as slow</extracomment>
        <translation>Langsam, wenn</translation>
    </message>
    <message>
        <source>Add</source>
        <extracomment>Button: adds the device typed and keeps the dialog open</extracomment>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is in the device list already.</source>
        <translation>&quot;%1&quot; ist bereits in der Geräteliste.</translation>
    </message>
</context>
<context>
    <name>Tarnwick::DesktopNotifier</name>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
</context>
<context>
    <name>Tarnwick::DeviceCheckField</name>
    <message>
        <source>ICMP echo</source>
        <extracomment>A kind of check: the device is asked with ICMP echo requests (ping)</extracomment>
        <translation>ICMP-Echo</translation>
    </message>
    <message>
        <source>TCP port</source>
        <extracomment>A kind of check: a TCP connection to a port of the device</extracomment>
        <translation>TCP-Port</translation>
    </message>
    <message>
        <source>ARP</source>
        <extracomment>A kind of check: the device is asked by ARP</extracomment>
        <translation>ARP</translation>
    </message>
    <message>
        <source>(several)</source>
        <extracomment>Several devices edited at once whose ports differ</extracomment>
        <translation>(mehrere)</translation>
    </message>
    <message>
        <source>ARP reaches only addresses on a local link.</source>
        <translation>ARP erreicht nur Adressen im lokalen Netzsegment.</translation>
    </message>
    <message>
        <source>Port</source>
        <extracomment>What a screen reader calls the number beside &quot;TCP port&quot; in the device dialogs</extracomment>
        <translation>Port</translation>
    </message>
</context>
<context>
    <name>Tarnwick::DeviceDetailsDialog</name>
    <message>
        <source>Details - %1</source>
        <extracomment>%1: the device&apos;s address</extracomment>
        <translation>Details - %1</translation>
    </message>
    <message>
        <source>%1 - %2</source>
        <extracomment>%1: the device&apos;s address, %2: its description</extracomment>
        <translation>%1 - %2</translation>
    </message>
    <message>
        <source>Export CSV...</source>
        <translation>Als CSV exportieren...</translation>
    </message>
    <message>
        <source>Every result of the range one by one, as far back as they are kept (a day)</source>
        <translation>Jedes einzelne Ergebnis des Zeitraums, so weit zurück, wie sie aufbewahrt werden (ein Tag)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Recording has stopped: %1. Results are kept and written once the history can be written again.</source>
        <extracomment>%1: why the history cannot be written</extracomment>
        <translation>Die Aufzeichnung ist angehalten: %1. Die Ergebnisse werden aufbewahrt und geschrieben, sobald der Verlauf wieder geschrieben werden kann.</translation>
    </message>
    <message>
        <source>No results in this range</source>
        <translation>Keine Ergebnisse in diesem Zeitraum</translation>
    </message>
    <message>
        <source>Connections tried %1, made %2 (failed %3 %)</source>
        <extracomment>%1: connections tried, %2: made, %3: the share that failed in per cent</extracomment>
        <translation>Verbindungen versucht %1, hergestellt %2 (fehlgeschlagen %3 %)</translation>
    </message>
    <message>
        <source>Sent %1, received %2 (loss %3 %)</source>
        <extracomment>%1: requests sent, %2: replies received, %3: the share lost in per cent</extracomment>
        <translation>Gesendet %1, empfangen %2 (Verlust %3 %)</translation>
    </message>
    <message>
        <source>; round trip %1 ms on average, from %2 to %3 ms</source>
        <extracomment>Goes on the summary&apos;s first clause: round trips in milliseconds</extracomment>
        <translation>; Umlaufzeit im Mittel %1 ms, von %2 bis %3 ms</translation>
    </message>
    <message>
        <source>; median %1 ms, 95 % under %2 ms</source>
        <extracomment>Goes on the summary: half the round trips were under %1 ms, 95 per cent under %2 ms</extracomment>
        <translation>; Median %1 ms, 95 % unter %2 ms</translation>
    </message>
    <message>
        <source>Last probe: %1</source>
        <extracomment>%1: why the last probe failed</extracomment>
        <translation>Letzte Prüfung: %1</translation>
    </message>
    <message>
        <source>These figures are of the %1 check</source>
        <extracomment>%1: the device&apos;s first check (for example &quot;tcp:443&quot;)</extracomment>
        <translation>Diese Werte stammen von der Prüfung %1</translation>
    </message>
    <message>
        <source>These figures are of the %1 check; further checks: %2</source>
        <extracomment>%1: the device&apos;s first check, %2: the further checks, each with its last result</extracomment>
        <translation>Diese Werte stammen von der Prüfung %1; weitere Prüfungen: %2</translation>
    </message>
    <message>
        <source>Export results</source>
        <extracomment>The title of the file dialog that saves the results as CSV</extracomment>
        <translation>Ergebnisse exportieren</translation>
    </message>
    <message numerus="yes">
        <source>%n results written to &quot;%1&quot;</source>
        <extracomment>%n: the number of results, %1: the file&apos;s name</extracomment>
        <translation>
            <numerusform>%n Ergebnis in &quot;%1&quot; geschrieben</numerusform>
            <numerusform>%n Ergebnisse in &quot;%1&quot; geschrieben</numerusform>
        </translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be written</source>
        <extracomment>%1: the file&apos;s name</extracomment>
        <translation>&quot;%1&quot; konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>1 h</source>
        <extracomment>A range of the history: the last hour</extracomment>
        <translation>1 h</translation>
    </message>
    <message>
        <source>24 h</source>
        <extracomment>A range of the history: the last 24 hours</extracomment>
        <translation>24 h</translation>
    </message>
    <message>
        <source>7 d</source>
        <extracomment>A range of the history: the last 7 days</extracomment>
        <translation>7 T</translation>
    </message>
    <message>
        <source>30 d</source>
        <extracomment>A range of the history: the last 30 days</extracomment>
        <translation>30 T</translation>
    </message>
    <message>
        <source>History</source>
        <extracomment>A tab of a device&apos;s details: its results over time</extracomment>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Path</source>
        <extracomment>A tab of a device&apos;s details: the routers on the way to it</extracomment>
        <translation>Weg</translation>
    </message>
</context>
<context>
    <name>Tarnwick::DeviceEntryRepresentationGraphicsItem</name>
    <message>
        <source>not in list</source>
        <extracomment>The state line of a map badge whose device the device list does not hold</extracomment>
        <translation>nicht in der Liste</translation>
    </message>
    <message>
        <source>unreachable
behind %1</source>
        <extracomment>The state lines of a map badge, broken where the line breaks; %1: the failed device</extracomment>
        <translation>nicht erreichbar
hinter %1</translation>
    </message>
    <message>
        <source>not yet probed</source>
        <extracomment>The state line of a map badge</extracomment>
        <translation>noch nicht geprüft</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <extracomment>A round trip in milliseconds</extracomment>
        <translation>%1 ms</translation>
    </message>
</context>
<context>
    <name>Tarnwick::DiscoverDevicesDialog</name>
    <message>
        <source>Search status:</source>
        <translation>Suchstatus:</translation>
    </message>
    <message>
        <source>Information on state change</source>
        <extracomment>Devices added from here tell when their state changes</extracomment>
        <translation>Bei Zustandsänderung benachrichtigen</translation>
    </message>
    <message>
        <source>Discover Devices - Tarn Wick</source>
        <translation>Geräte suchen - Tarn Wick</translation>
    </message>
    <message>
        <source>The first address, or a prefix such as 192.168.1.0/24 without &quot;To&quot;</source>
        <extracomment>&quot;To&quot; is the label of the field of the last address</extracomment>
        <translation>Die erste Adresse oder ein Präfix wie 192.168.1.0/24 ohne &quot;Bis&quot;</translation>
    </message>
    <message>
        <source>Fill from-to range</source>
        <translation>Bereich von-bis ausfüllen</translation>
    </message>
    <message>
        <source>From</source>
        <extracomment>The label of the first address of the range</extracomment>
        <translation>Von</translation>
    </message>
    <message>
        <source>To</source>
        <extracomment>The label of the last address of the range</extracomment>
        <translation>Bis</translation>
    </message>
    <message>
        <source>Start search</source>
        <translation>Suche starten</translation>
    </message>
    <message>
        <source>Stop</source>
        <extracomment>Button: stops the search</extracomment>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Scan my network</source>
        <translation>Mein Netzwerk durchsuchen</translation>
    </message>
    <message>
        <source>Find neighbours</source>
        <extracomment>Button: looks for the IPv6 hosts on this computer&apos;s links</extracomment>
        <translation>Nachbarn suchen</translation>
    </message>
    <message>
        <source>Select active</source>
        <extracomment>Button: selects the rows of the hosts that answered</extracomment>
        <translation>Aktive auswählen</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Deselect all</source>
        <translation>Auswahl aufheben</translation>
    </message>
    <message>
        <source>Add selected</source>
        <extracomment>Button: adds the selected hosts to the device list</extracomment>
        <translation>Ausgewählte hinzufügen</translation>
    </message>
    <message>
        <source>A</source>
        <extracomment>Column header, one letter wide: whether the host is active (answered)</extracomment>
        <translation>A</translation>
    </message>
    <message>
        <source>IP</source>
        <extracomment>Column header: the host&apos;s address</extracomment>
        <translation>IP</translation>
    </message>
    <message>
        <source>Ping result</source>
        <extracomment>Column header: what the probe of the address found</extracomment>
        <translation>Ping-Ergebnis</translation>
    </message>
    <message>
        <source>Name</source>
        <extracomment>Column header: the host&apos;s name</extracomment>
        <translation>Name</translation>
    </message>
    <message>
        <source>MAC</source>
        <extracomment>Column header: the host&apos;s hardware (MAC) address</extracomment>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Vendor</source>
        <extracomment>Column header: the maker of the host&apos;s network hardware</extracomment>
        <translation>Hersteller</translation>
    </message>
    <message>
        <source>In list</source>
        <extracomment>Column header: whether the device list watches the host already</extracomment>
        <translation>In Liste</translation>
    </message>
    <message>
        <source>Search running</source>
        <translation>Suche läuft</translation>
    </message>
    <message>
        <source>Validation failed</source>
        <translation>Ungültige Eingabe</translation>
    </message>
    <message>
        <source>Searching is already running. Please wait.</source>
        <translation>Die Suche läuft bereits. Bitte warten Sie.</translation>
    </message>
    <message>
        <source>&quot;From&quot; field should contain proper IPv4 address (ex. 192.168.1.1)</source>
        <extracomment>&quot;From&quot; is the label of the field of the first address</extracomment>
        <translation>Das Feld &quot;Von&quot; muss eine gültige IPv4-Adresse enthalten (z. B. 192.168.1.1)</translation>
    </message>
    <message>
        <source>&quot;To&quot; field should contain proper IPv4 address (ex. 192.168.1.1)</source>
        <extracomment>&quot;To&quot; is the label of the field of the last address</extracomment>
        <translation>Das Feld &quot;Bis&quot; muss eine gültige IPv4-Adresse enthalten (z. B. 192.168.1.1)</translation>
    </message>
    <message>
        <source>Finding neighbours...</source>
        <translation>Nachbarn werden gesucht...</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <extracomment>The neighbour&apos;s round trip: %1 milliseconds</extracomment>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Suche läuft...</translation>
    </message>
    <message>
        <source>Searching the /22 around this computer (its network is larger)...</source>
        <translation>Das /22 um diesen Computer herum wird durchsucht (sein Netzwerk ist größer)...</translation>
    </message>
    <message numerus="yes">
        <source>Added %1; %n skipped, already in the list.</source>
        <extracomment>%1: the hosts added; %n: the hosts skipped</extracomment>
        <translation>
            <numerusform>%1 hinzugefügt; %n übersprungen, bereits in der Liste.</numerusform>
            <numerusform>%1 hinzugefügt; %n übersprungen, bereits in der Liste.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Added %n to the list.</source>
        <extracomment>%n: the hosts added</extracomment>
        <translation>
            <numerusform>%n zur Liste hinzugefügt.</numerusform>
            <numerusform>%n zur Liste hinzugefügt.</numerusform>
        </translation>
    </message>
    <message>
        <source>yes</source>
        <extracomment>In a column of the results: the host answered, or is in the device list</extracomment>
        <translation>ja</translation>
    </message>
    <message>
        <source>no</source>
        <extracomment>In a column of the results: the host did not answer, or is not in the device list</extracomment>
        <translation>nein</translation>
    </message>
    <message>
        <source>Quick scan</source>
        <extracomment>A scan that gives up silent addresses early</extracomment>
        <translation>Schnelle Suche</translation>
    </message>
    <message>
        <source>Once hosts have answered, a silent address is waited for ten times the slowest answer, at least 0.1 s, instead of the whole time-out</source>
        <translation>Sobald Hosts geantwortet haben, wird auf eine stumme Adresse zehnmal so lange wie die langsamste Antwort gewartet, mindestens 0,1 s, statt des ganzen Zeitlimits</translation>
    </message>
</context>
<context>
    <name>Tarnwick::EchoOptionsField</name>
    <message>
        <source>Don&apos;t fragment</source>
        <extracomment>The IP header&apos;s &quot;don&apos;t fragment&quot; flag of the echo requests</extracomment>
        <translation>Nicht fragmentieren</translation>
    </message>
    <message>
        <source>Only an ICMP echo check sends echo requests.</source>
        <translation>Nur eine ICMP-Echo-Prüfung sendet Echo-Anfragen.</translation>
    </message>
    <message>
        <source>Advanced</source>
        <extracomment>The fold of the device dialogs that holds the echo request options</extracomment>
        <translation>Erweitert</translation>
    </message>
    <message>
        <source>Bytes of data in each echo request; %1 unless changed</source>
        <translation>Bytes an Daten in jeder Echo-Anfrage; %1, wenn nicht geändert</translation>
    </message>
    <message>
        <source>A request larger than the path carries fails with the path&apos;s MTU</source>
        <translation>Eine Anfrage, die größer ist, als der Pfad befördert, scheitert an der MTU des Pfads</translation>
    </message>
    <message>
        <source>Payload size (bytes)</source>
        <translation>Nutzdatengröße (Bytes)</translation>
    </message>
    <message>
        <source>Each keeps its own</source>
        <extracomment>Several devices edited at once: each keeps the payload size it has</extracomment>
        <translation>Jedes Gerät behält seine eigene</translation>
    </message>
</context>
<context>
    <name>Tarnwick::EditDeviceEntryDialog</name>
    <message>
        <source>Edit Device Entry - Tarnwick</source>
        <translation>Geräteeintrag bearbeiten - Tarnwick</translation>
    </message>
    <message>
        <source>The list gives no address: type one</source>
        <translation>Die Liste enthält keine Adresse: Geben Sie eine ein</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Check</source>
        <extracomment>The label of the field that chooses how the device is checked</extracomment>
        <translation>Prüfung</translation>
    </message>
    <message>
        <source>More checks</source>
        <translation>Weitere Prüfungen</translation>
    </message>
    <message>
        <source>Slow when</source>
        <extracomment>The label of the limits past which the device counts as slow</extracomment>
        <translation>Langsam, wenn</translation>
    </message>
    <message numerus="yes">
        <source>%n devices</source>
        <extracomment>In place of the address, when several devices are edited at once</extracomment>
        <translation>
            <numerusform>%n Gerät</numerusform>
            <numerusform>%n Geräte</numerusform>
        </translation>
    </message>
    <message>
        <source>Each keeps its own</source>
        <extracomment>Several devices edited at once: each keeps the description it has</extracomment>
        <translation>Jedes Gerät behält seine eigene</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>%1: the device&apos;s address, %2: why its checks cannot be taken</extracomment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is in the device list already.</source>
        <translation>&quot;%1&quot; ist bereits in der Geräteliste.</translation>
    </message>
</context>
<context>
    <name>Tarnwick::HistoryGraph</name>
    <message>
        <source>%1 ms</source>
        <extracomment>A round trip on the graph&apos;s scale: %1 milliseconds</extracomment>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>Loss</source>
        <extracomment>Beside the band of the graph that shows the lost replies</extracomment>
        <translation>Verlust</translation>
    </message>
    <message>
        <source>No results in this range</source>
        <translation>Keine Ergebnisse in diesem Zeitraum</translation>
    </message>
</context>
<context>
    <name>Tarnwick::LogListWidget</name>
    <message>
        <source>Date</source>
        <extracomment>Column header of the log: when the entry was written</extracomment>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Category</source>
        <extracomment>Column header of the log: the part of the program that wrote the entry</extracomment>
        <translation>Kategorie</translation>
    </message>
    <message>
        <source>Entry</source>
        <extracomment>Column header of the log: the entry&apos;s text</extracomment>
        <translation>Eintrag</translation>
    </message>
    <message>
        <source>Application</source>
        <extracomment>A category of log entries: the program&apos;s start, end and problems</extracomment>
        <translation>Anwendung</translation>
    </message>
    <message>
        <source>Alerts</source>
        <extracomment>A category of log entries: alerts, mutes and maintenance windows</extracomment>
        <translation>Alarme</translation>
    </message>
    <message>
        <source>DeviceList</source>
        <extracomment>A category of log entries: the devices of the list and their states</extracomment>
        <translation>Geräteliste</translation>
    </message>
    <message>
        <source>Network</source>
        <extracomment>A category of log entries: the watch on the network for new devices</extracomment>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <source>Settings</source>
        <extracomment>A category of log entries: changes of the settings</extracomment>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>Tarnwick::MainSystemTrayIcon</name>
    <message>
        <source>Show</source>
        <extracomment>The tray menu&apos;s entry that shows the main window</extracomment>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>About</source>
        <extracomment>The tray menu&apos;s entry that opens the About dialog</extracomment>
        <translation>Über</translation>
    </message>
    <message>
        <source>Exit</source>
        <extracomment>The tray menu&apos;s entry that ends the program</extracomment>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Mute all alerts for 1 hour</source>
        <translation>Alle Alarme für 1 Stunde stummschalten</translation>
    </message>
    <message>
        <source>Maintenance…</source>
        <translation>Wartung…</translation>
    </message>
    <message numerus="yes">
        <source>%1 and %n more</source>
        <extracomment>%1: the devices named, %n: how many more there are</extracomment>
        <translation>
            <numerusform>%1 und %n weiteres</numerusform>
            <numerusform>%1 und %n weitere</numerusform>
        </translation>
    </message>
    <message>
        <source>Down: %1</source>
        <extracomment>%1: the watched devices that are disconnected</extracomment>
        <translation>Getrennt: %1</translation>
    </message>
</context>
<context>
    <name>Tarnwick::MainWindow</name>
    <message>
        <source>Minimize</source>
        <extracomment>The button that hides the window to the tray</extracomment>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Discover Devices</source>
        <translation>Geräte suchen</translation>
    </message>
    <message>
        <source>Settings</source>
        <extracomment>The button that opens the Settings dialog</extracomment>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Add Device</source>
        <translation>Gerät hinzufügen</translation>
    </message>
    <message>
        <source>Device list</source>
        <extracomment>A tab of the main window</extracomment>
        <translation>Geräteliste</translation>
    </message>
    <message>
        <source>Visual representation</source>
        <extracomment>A tab of the main window: the map of the devices</extracomment>
        <translation>Grafische Darstellung</translation>
    </message>
    <message>
        <source>Log</source>
        <extracomment>A tab of the main window: the program&apos;s log</extracomment>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>Network</source>
        <extracomment>A tab of the main window: the hardware heard on the network</extracomment>
        <translation>Netzwerk</translation>
    </message>
</context>
<context>
    <name>Tarnwick::MaintenanceDialog</name>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Weekly</source>
        <extracomment>How often a maintenance window comes back</extracomment>
        <translation>Wöchentlich</translation>
    </message>
    <message>
        <source>Maintenance</source>
        <translation>Wartung</translation>
    </message>
    <message>
        <source>Windows of all devices: alerts wait for the window&apos;s end, and are told then if they still hold.</source>
        <translation>Wartungsfenster aller Geräte: Alarme warten bis zum Ende des Fensters und werden dann gemeldet, falls sie noch bestehen.</translation>
    </message>
    <message>
        <source>Windows of %1: alerts wait for the window&apos;s end, and are told then if they still hold.</source>
        <extracomment>%1: the device&apos;s address</extracomment>
        <translation>Wartungsfenster von %1: Alarme warten bis zum Ende des Fensters und werden dann gemeldet, falls sie noch bestehen.</translation>
    </message>
    <message numerus="yes">
        <source>Windows of %n devices: alerts wait for the window&apos;s end, and are told then if they still hold.</source>
        <extracomment>%n: the number of devices chosen, always more than one</extracomment>
        <translation>
            <numerusform>Wartungsfenster von %n Gerät: Alarme warten bis zum Ende des Fensters und werden dann gemeldet, falls sie noch bestehen.</numerusform>
            <numerusform>Wartungsfenster von %n Geräten: Alarme warten bis zum Ende des Fensters und werden dann gemeldet, falls sie noch bestehen.</numerusform>
        </translation>
    </message>
    <message>
        <source>New window</source>
        <extracomment>A new maintenance window</extracomment>
        <translation>Neues Wartungsfenster</translation>
    </message>
    <message>
        <source>Once</source>
        <extracomment>How often a maintenance window comes: a single time</extracomment>
        <translation>Einmalig</translation>
    </message>
    <message>
        <source>Repeat</source>
        <extracomment>The label of the choice between once and weekly</extracomment>
        <translation>Wiederholung</translation>
    </message>
    <message>
        <source>From</source>
        <extracomment>The date and time a window of once starts</extracomment>
        <translation>Von</translation>
    </message>
    <message>
        <source>To</source>
        <extracomment>The date and time a window of once ends</extracomment>
        <translation>Bis</translation>
    </message>
    <message>
        <source>Days</source>
        <extracomment>The days of the week a weekly window comes on</extracomment>
        <translation>Tage</translation>
    </message>
    <message>
        <source>Start</source>
        <extracomment>The time of day a weekly window starts</extracomment>
        <translation>Beginn</translation>
    </message>
    <message>
        <source>End</source>
        <extracomment>The time of day a weekly window ends</extracomment>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Add</source>
        <extracomment>Button: adds the new maintenance window</extracomment>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>%1: a device&apos;s address, %2: its maintenance window</extracomment>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>Tarnwick::MoreChecksField</name>
    <message>
        <source>None; for example: tcp:443 arp</source>
        <translation>Keine; zum Beispiel: tcp:443 arp</translation>
    </message>
    <message>
        <source>Checks asked besides the first, separated by spaces: echo, arp or tcp:PORT.
The device is connected only while every check answers.</source>
        <translation>Prüfungen zusätzlich zur ersten, durch Leerzeichen getrennt: echo, arp oder tcp:PORT.
Das Gerät ist nur verbunden, solange jede Prüfung antwortet.</translation>
    </message>
    <message>
        <source>Each keeps its own</source>
        <translation>Jedes Gerät behält seine eigenen</translation>
    </message>
</context>
<context>
    <name>Tarnwick::NetworkInventoryModel</name>
    <message>
        <source>yes (listed)</source>
        <extracomment>The column &quot;Known&quot;: the device list has a device of this address</extracomment>
        <translation>ja (in der Liste)</translation>
    </message>
    <message>
        <source>yes</source>
        <extracomment>The column &quot;Known&quot;: the user marked the hardware as known</extracomment>
        <translation>ja</translation>
    </message>
    <message>
        <source>no</source>
        <extracomment>The column &quot;Known&quot;: the hardware is not known</extracomment>
        <translation>nein</translation>
    </message>
    <message>
        <source>Address</source>
        <extracomment>Column header: the hardware&apos;s IP address</extracomment>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Hardware address</source>
        <extracomment>Column header: the network card&apos;s MAC address</extracomment>
        <translation>Hardware-Adresse</translation>
    </message>
    <message>
        <source>Vendor</source>
        <extracomment>Column header: the maker of the network card</extracomment>
        <translation>Hersteller</translation>
    </message>
    <message>
        <source>Name</source>
        <extracomment>Column header: the host name</extracomment>
        <translation>Name</translation>
    </message>
    <message>
        <source>First seen</source>
        <extracomment>Column header: when the hardware was first heard</extracomment>
        <translation>Zuerst gesehen</translation>
    </message>
    <message>
        <source>Last seen</source>
        <extracomment>Column header: when the hardware was last heard</extracomment>
        <translation>Zuletzt gesehen</translation>
    </message>
    <message>
        <source>Known</source>
        <extracomment>Column header: whether the hardware is in the device list or marked as known</extracomment>
        <translation>Bekannt</translation>
    </message>
    <message>
        <source>Other addresses</source>
        <extracomment>Column header: the hardware&apos;s further IP addresses</extracomment>
        <translation>Weitere Adressen</translation>
    </message>
</context>
<context>
    <name>Tarnwick::NetworkView</name>
    <message>
        <source>Add to list</source>
        <translation>Zur Liste hinzufügen</translation>
    </message>
    <message>
        <source>Mark as known</source>
        <translation>Als bekannt markieren</translation>
    </message>
    <message>
        <source>Forget</source>
        <extracomment>A row menu entry: drop the selected hardware from the network&apos;s list</extracomment>
        <translation>Vergessen</translation>
    </message>
    <message>
        <source>Filter</source>
        <extracomment>The field that filters the network&apos;s devices</extracomment>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Filter the network&apos;s devices</source>
        <translation>Geräte des Netzwerks filtern</translation>
    </message>
    <message>
        <source>Nothing heard yet. Turn on &quot;Watch my network for new devices&quot; in the settings to fill this list.</source>
        <extracomment>The quoted words name a setting of the Settings dialog</extracomment>
        <translation>Noch nichts empfangen. Schalten Sie &quot;Mein Netzwerk auf neue Geräte überwachen&quot; in den Einstellungen ein, um diese Liste zu füllen.</translation>
    </message>
    <message>
        <source>Devices heard on the network</source>
        <translation>Im Netzwerk gesehene Geräte</translation>
    </message>
    <message>
        <source>Export as CSV...</source>
        <translation>Als CSV exportieren...</translation>
    </message>
    <message>
        <source>Mark as not known</source>
        <translation>Als unbekannt markieren</translation>
    </message>
    <message>
        <source>Export network devices</source>
        <translation>Netzwerkgeräte exportieren</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be written.</source>
        <translation>&quot;%1&quot; konnte nicht geschrieben werden.</translation>
    </message>
</context>
<context>
    <name>Tarnwick::PathView</name>
    <message>
        <source>Hop</source>
        <extracomment>A column of the details&apos; &quot;Path&quot; tab: the hop&apos;s number on the way</extracomment>
        <translation>Hop</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Loss (%)</source>
        <extracomment>Share of requests without an answer, in percent</extracomment>
        <translation>Verlust (%)</translation>
    </message>
    <message>
        <source>Sent</source>
        <extracomment>Requests sent to the hop</extracomment>
        <translation>Gesendet</translation>
    </message>
    <message>
        <source>Last (ms)</source>
        <translation>Letzte (ms)</translation>
    </message>
    <message>
        <source>Avg (ms)</source>
        <translation>Mittel (ms)</translation>
    </message>
    <message>
        <source>Best (ms)</source>
        <translation>Beste (ms)</translation>
    </message>
    <message>
        <source>Worst (ms)</source>
        <translation>Schlechteste (ms)</translation>
    </message>
    <message>
        <source>Hops</source>
        <translation>Hops</translation>
    </message>
    <message>
        <source>Tracing...</source>
        <translation>Verfolge den Weg …</translation>
    </message>
    <message numerus="yes">
        <source>Traced every second; the figures of the last %n rounds.</source>
        <extracomment>%n: how many rounds of requests the figures are of</extracomment>
        <translation>
            <numerusform>Jede Sekunde verfolgt; die Werte der letzten Runde.</numerusform>
            <numerusform>Jede Sekunde verfolgt; die Werte der letzten %n Runden.</numerusform>
        </translation>
    </message>
    <message>
        <source>A router says %1 cannot be reached.</source>
        <translation>Ein Router meldet, dass %1 nicht erreichbar ist.</translation>
    </message>
    <message>
        <source>No answer from %1 within %2 hops.</source>
        <translation>Keine Antwort von %1 innerhalb von %2 Hops.</translation>
    </message>
    <message>
        <source>The path watch has not traced this device yet.</source>
        <translation>Die Wegüberwachung hat den Weg zu diesem Gerät noch nicht verfolgt.</translation>
    </message>
    <message>
        <source>The path watch knows this way since %1: %2</source>
        <extracomment>%1: since when, %2: the routers (&quot;via 10.0.0.1, 10.0.1.1&quot; or &quot;directly&quot;)</extracomment>
        <translation>Die Wegüberwachung kennt diesen Weg seit %1: %2</translation>
    </message>
    <message>
        <source>It counts as behind %1 unless a line drawn on the map says otherwise.</source>
        <extracomment>%1: the nearest device of the list on the way to this one, with its description</extracomment>
        <translation>Es gilt als hinter %1, sofern keine gezeichnete Linie der Karte etwas anderes sagt.</translation>
    </message>
</context>
<context>
    <name>Tarnwick::SettingsDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Settings - Tarn Wick</source>
        <translation>Einstellungen - Tarn Wick</translation>
    </message>
    <message>
        <source>Play sounds</source>
        <translation>Töne abspielen</translation>
    </message>
    <message>
        <source>Skin template</source>
        <extracomment>The folder of pictures the device list and the map are drawn with</extracomment>
        <translation>Skin-Vorlage</translation>
    </message>
    <message>
        <source>Ping timeout (ms)</source>
        <translation>Ping-Zeitlimit (ms)</translation>
    </message>
    <message>
        <source>Ping time gap (ms)</source>
        <extracomment>The pause before each device is probed, in milliseconds</extracomment>
        <translation>Ping-Abstand (ms)</translation>
    </message>
    <message>
        <source>Log device state change</source>
        <translation>Zustandsänderungen der Geräte protokollieren</translation>
    </message>
    <message>
        <source>Probe every device every N seconds</source>
        <translation>Jedes Gerät alle N Sekunden prüfen</translation>
    </message>
    <message>
        <source>0 probes one device at a time, with the gap before each</source>
        <translation>0 prüft ein Gerät nach dem anderen, mit dem Abstand vor jedem</translation>
    </message>
    <message>
        <source>Disconnected after N missed replies</source>
        <translation>Getrennt nach N fehlenden Antworten</translation>
    </message>
    <message>
        <source>1 changes the state at the first missed reply</source>
        <translation>1 ändert den Zustand bei der ersten fehlenden Antwort</translation>
    </message>
    <message>
        <source>Connected after M replies</source>
        <translation>Verbunden nach M Antworten</translation>
    </message>
    <message>
        <source>1 changes the state at the first reply</source>
        <translation>1 ändert den Zustand bei der ersten Antwort</translation>
    </message>
    <message>
        <source>Keep history (days)</source>
        <translation>Verlauf aufbewahren (Tage)</translation>
    </message>
    <message>
        <source>Takes effect at the next start</source>
        <translation>Wirkt ab dem nächsten Start</translation>
    </message>
    <message>
        <source>Largest history file (MB)</source>
        <translation>Größte Verlaufsdatei (MB)</translation>
    </message>
    <message>
        <source>The oldest results go first; takes effect at the next start</source>
        <translation>Die ältesten Ergebnisse werden zuerst entfernt; wirkt ab dem nächsten Start</translation>
    </message>
    <message>
        <source>Start hidden in the tray</source>
        <translation>Versteckt im Infobereich starten</translation>
    </message>
    <message>
        <source>Start with my desktop session</source>
        <translation>Mit meiner Desktop-Sitzung starten</translation>
    </message>
    <message>
        <source>Slow when the average round trip exceeds N ms</source>
        <translation>Langsam, wenn die mittlere Umlaufzeit N ms überschreitet</translation>
    </message>
    <message>
        <source>0: never slow by its round trip</source>
        <translation>0: nie langsam wegen der Umlaufzeit</translation>
    </message>
    <message>
        <source>…or loss exceeds P %</source>
        <extracomment>Goes on from the row above: slow when the average round trip exceeds N ms, or loss exceeds P per cent</extracomment>
        <translation>…oder der Verlust P % überschreitet</translation>
    </message>
    <message>
        <source>0: never slow by its loss</source>
        <translation>0: nie langsam wegen des Verlusts</translation>
    </message>
    <message>
        <source>over the last M results</source>
        <extracomment>Goes on from the two rows above: the number of results a device is judged over</extracomment>
        <translation>über die letzten M Ergebnisse</translation>
    </message>
    <message>
        <source>A device is judged once it has as many results</source>
        <translation>Ein Gerät wird beurteilt, sobald es so viele Ergebnisse hat</translation>
    </message>
    <message numerus="yes">
        <source>A pass over the %n devices takes %1,
up to %2 when none answers.</source>
        <extracomment>%n: the number of devices in the list; %1: the time a pass takes, %2: the longest it takes</extracomment>
        <translation>
            <numerusform>Ein Durchlauf über %n Gerät dauert %1,
bis zu %2, wenn es nicht antwortet.</numerusform>
            <numerusform>Ein Durchlauf über die %n Geräte dauert %1,
bis zu %2, wenn keines antwortet.</numerusform>
        </translation>
    </message>
    <message>
        <source>&quot;%1&quot; probes them side by side
instead, each every N seconds.</source>
        <extracomment>%1: the setting &quot;Probe every device every N seconds&quot;, in its own words</extracomment>
        <translation>&quot;%1&quot; prüft sie stattdessen gleichzeitig,
jedes alle N Sekunden.</translation>
    </message>
    <message>
        <source>The device this computer reaches the network through; with it, the map&apos;s lines tell which devices are only cut off behind a failed one</source>
        <translation>Das Gerät, über das dieser Computer das Netzwerk erreicht; damit zeigen die Linien der Karte, welche Geräte nur hinter einem ausgefallenen Gerät abgeschnitten sind</translation>
    </message>
    <message>
        <source>None</source>
        <extracomment>No device is this computer&apos;s first hop</extracomment>
        <translation>Keines</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <extracomment>%1: a device&apos;s address, %2: its description</extracomment>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>This computer&apos;s first hop</source>
        <translation>Erster Hop dieses Computers</translation>
    </message>
    <message>
        <source>off</source>
        <extracomment>An empty field: the setting is off</extracomment>
        <translation>aus</translation>
    </message>
    <message>
        <source>Address and port of Prometheus metrics at /metrics, for example 127.0.0.1:9716 (a port alone serves this computer only); empty: off. Takes effect at the next start</source>
        <translation>Adresse und Port der Prometheus-Metriken unter /metrics, zum Beispiel 127.0.0.1:9716 (ein Port allein bedient nur diesen Computer); leer: aus. Wirkt ab dem nächsten Start</translation>
    </message>
    <message>
        <source>Serve metrics at</source>
        <translation>Metriken bereitstellen unter</translation>
    </message>
    <message>
        <source>Network</source>
        <extracomment>The heading of the settings of the network watch</extracomment>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <source>Off</source>
        <extracomment>The watch does not run</extracomment>
        <translation>Aus</translation>
    </message>
    <message>
        <source> seconds</source>
        <extracomment>After the number of seconds between two looks of a watch</extracomment>
        <translation> Sekunden</translation>
    </message>
    <message>
        <source>Asks every address of the networks to watch by ARP, and the IPv6 neighbours, this often, and tells of hardware not heard before; never more often than every %1 seconds</source>
        <translation>Fragt in diesem Abstand jede Adresse der überwachten Netzwerke per ARP sowie die IPv6-Nachbarn ab und meldet bisher unbekannte Hardware; nie öfter als alle %1 Sekunden</translation>
    </message>
    <message>
        <source>Watch my network for new devices every</source>
        <translation>Mein Netzwerk auf neue Geräte überwachen alle</translation>
    </message>
    <message>
        <source>Networks to watch</source>
        <translation>Zu überwachende Netzwerke</translation>
    </message>
    <message>
        <source>Networks such as 192.168.1.0/24 or fd00::/64, separated by commas or spaces, none larger than a /16; empty: the directly connected networks</source>
        <translation>Netzwerke wie 192.168.1.0/24 oder fd00::/64, durch Kommas oder Leerzeichen getrennt, keines größer als ein /16; leer: die direkt verbundenen Netzwerke</translation>
    </message>
    <message>
        <source>the directly connected networks</source>
        <extracomment>An empty field: the networks watched are those this computer is directly connected to</extracomment>
        <translation>die direkt verbundenen Netzwerke</translation>
    </message>
    <message>
        <source>Alerts</source>
        <extracomment>The heading of the settings of where alerts go</extracomment>
        <translation>Alarme</translation>
    </message>
    <message>
        <source>Run on each alert</source>
        <extracomment>The names in capitals are environment variables: keep them as they are</extracomment>
        <translation>Bei jedem Alarm ausführen</translation>
    </message>
    <message>
        <source>A program and its arguments, quoted as in a shell but run without one; the alert is in TARNWICK_TITLE, TARNWICK_TEXT, TARNWICK_ADDRESS, TARNWICK_DESCRIPTION, TARNWICK_STATE, TARNWICK_BEHIND and TARNWICK_TIME</source>
        <translation>Ein Programm mit seinen Argumenten, in Anführungszeichen wie in einer Shell, aber ohne Shell ausgeführt; der Alarm steht in TARNWICK_TITLE, TARNWICK_TEXT, TARNWICK_ADDRESS, TARNWICK_DESCRIPTION, TARNWICK_STATE, TARNWICK_BEHIND und TARNWICK_TIME</translation>
    </message>
    <message>
        <source>Post alerts to</source>
        <translation>Alarme senden an</translation>
    </message>
    <message>
        <source>An http or https URL that each alert is posted to as JSON</source>
        <translation>Eine http- oder https-URL, an die jeder Alarm als JSON gesendet wird</translation>
    </message>
    <message>
        <source>Send alerts through Apprise</source>
        <translation>Alarme über Apprise senden</translation>
    </message>
    <message>
        <source>Apprise URLs separated by spaces, for example ntfys://ntfy.sh/my-topic or mailtos://user:password@example.com (needs the apprise package)</source>
        <translation>Apprise-URLs, durch Leerzeichen getrennt, zum Beispiel ntfys://ntfy.sh/my-topic oder mailtos://user:password@example.com (benötigt das Paket apprise)</translation>
    </message>
    <message>
        <source>Send a test alert</source>
        <translation>Testalarm senden</translation>
    </message>
    <message>
        <source>Sending…</source>
        <extracomment>A test alert is on its way</extracomment>
        <translation>Wird gesendet…</translation>
    </message>
    <message>
        <source>The autostart entry &quot;%1&quot; could not be changed: %2.</source>
        <extracomment>%1: the entry&apos;s file, %2: why it could not be changed</extracomment>
        <translation>Der Autostart-Eintrag &quot;%1&quot; konnte nicht geändert werden: %2.</translation>
    </message>
    <message>
        <source>%1 s</source>
        <extracomment>A duration: %1 seconds</extracomment>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <extracomment>A duration: %1 minutes and %2 seconds</extracomment>
        <translation>%1 min %2 s</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <extracomment>A duration: %1 hours and %2 minutes</extracomment>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <source>Follow the desktop</source>
        <extracomment>The window is light or dark as the desktop prefers</extracomment>
        <translation>Wie der Desktop</translation>
    </message>
    <message>
        <source>Light</source>
        <extracomment>The window&apos;s appearance: light colours</extracomment>
        <translation>Hell</translation>
    </message>
    <message>
        <source>Dark</source>
        <extracomment>The window&apos;s appearance: dark colours</extracomment>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Erscheinungsbild</translation>
    </message>
    <message>
        <source>Trace the paths to my devices every</source>
        <translation>Wege zu meinen Geräten verfolgen alle</translation>
    </message>
    <message>
        <source>Finds the routers on the way to each device this often (one device a second), and whenever a device&apos;s state changes; a device without a line on the map counts as behind the nearest device of the list on its path</source>
        <translation>Ermittelt so oft die Router auf dem Weg zu jedem Gerät (ein Gerät pro Sekunde) und immer dann, wenn sich der Zustand eines Geräts ändert; ein Gerät ohne Linie auf der Karte gilt als hinter dem nächsten Gerät der Liste auf seinem Weg</translation>
    </message>
    <message>
        <source>Send an alert when a path changes</source>
        <translation>Alarm senden, wenn sich ein Weg ändert</translation>
    </message>
    <message>
        <source>Most probes a second</source>
        <extracomment>The pace probes leave at, for the whole list; above the default only for a network that takes it</extracomment>
        <translation>Höchstens Prüfungen pro Sekunde</translation>
    </message>
    <message>
        <source>From 1000 to 1000000; the default 5000 leaves a network undisturbed, more is for one that takes it</source>
        <translation>Von 1000 bis 1000000; die Voreinstellung 5000 stört kein Netz, mehr nur für eines, das es verträgt</translation>
    </message>
</context>
<context>
    <name>Tarnwick::SlowLimitBox</name>
    <message>
        <source>Use the settings</source>
        <extracomment>A device&apos;s limit left to the settings&apos; own</extracomment>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Each keeps its own</source>
        <extracomment>Several devices edited at once: each keeps the limit it has</extracomment>
        <translation>Jedes Gerät behält seinen eigenen</translation>
    </message>
</context>
<context>
    <name>Tarnwick::SlowLimitsField</name>
    <message>
        <source>0: never slow by its round trip</source>
        <translation>0: nie langsam wegen der Umlaufzeit</translation>
    </message>
    <message>
        <source>0: never slow by its loss</source>
        <translation>0: nie langsam wegen des Verlusts</translation>
    </message>
    <message>
        <source>Average round trip above</source>
        <translation>Mittlere Umlaufzeit über</translation>
    </message>
    <message>
        <source>ms</source>
        <extracomment>Unit after the round trip limit: milliseconds</extracomment>
        <translation>ms</translation>
    </message>
    <message>
        <source>or loss above</source>
        <translation>oder Verlust über</translation>
    </message>
    <message>
        <source>%</source>
        <extracomment>Unit after the loss limit: per cent</extracomment>
        <translation>%</translation>
    </message>
    <message>
        <source>over the last</source>
        <translation>über die letzten</translation>
    </message>
    <message>
        <source>results</source>
        <extracomment>After the number of results a device is judged over (&quot;over the last 20 results&quot;)</extracomment>
        <translation>Ergebnisse</translation>
    </message>
</context>
<context>
    <name>Tarnwick::UserList</name>
    <message>
        <source>A</source>
        <extracomment>Column header, one letter wide: the device&apos;s state picture</extracomment>
        <translation>Z</translation>
    </message>
    <message>
        <source>T</source>
        <extracomment>Column header, one letter wide: the device&apos;s type picture</extracomment>
        <translation>T</translation>
    </message>
    <message>
        <source>IP</source>
        <extracomment>Column header: the device&apos;s address</extracomment>
        <translation>IP</translation>
    </message>
    <message>
        <source>[ms]</source>
        <extracomment>Column header: the last round trip, in milliseconds</extracomment>
        <translation>[ms]</translation>
    </message>
    <message>
        <source>Description</source>
        <extracomment>Column header</extracomment>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Information on state change</source>
        <extracomment>Column header: whether the device&apos;s state changes are announced</extracomment>
        <translation>Benachrichtigen</translation>
    </message>
    <message>
        <source>Loss</source>
        <extracomment>Column header: the share of probes lost in the last hour</extracomment>
        <translation>Verlust</translation>
    </message>
    <message>
        <source>Avg</source>
        <extracomment>Column header: the average round trip of the last hour</extracomment>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>Jitter</source>
        <extracomment>Column header: how much the round trips of the last hour vary</extracomment>
        <translation>Jitter</translation>
    </message>
    <message>
        <source>Since</source>
        <extracomment>Column header: how long the device has had its present state</extracomment>
        <translation>Seit</translation>
    </message>
    <message>
        <source>Median</source>
        <extracomment>Column header: the median round trip of the last hour</extracomment>
        <translation>Median</translation>
    </message>
    <message>
        <source>95 %</source>
        <extracomment>Column header: the 95th percentile of the round trips of the last hour</extracomment>
        <translation>95 %</translation>
    </message>
    <message>
        <source>Day median</source>
        <extracomment>Column header: the median round trip of the last day</extracomment>
        <translation>Median (Tag)</translation>
    </message>
    <message>
        <source>Day 95 %</source>
        <extracomment>Column header: the 95th percentile of the round trips of the last day</extracomment>
        <translation>95 % (Tag)</translation>
    </message>
    <message>
        <source>Filter</source>
        <extracomment>The field that filters the device list by address and description</extracomment>
        <translation>Filter</translation>
    </message>
    <message>
        <source>All</source>
        <extracomment>The state filter&apos;s choice that shows every device</extracomment>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Connected</source>
        <extracomment>The state filter&apos;s choice that shows the connected devices</extracomment>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <extracomment>The state filter&apos;s choice that shows the disconnected devices</extracomment>
        <translation>Getrennt</translation>
    </message>
    <message>
        <source>Slow</source>
        <extracomment>Tooltip of the state picture of a connected device that answers slowly
----------
The state filter&apos;s choice that shows the connected devices that answer slowly</extracomment>
        <translation>Langsam</translation>
    </message>
    <message>
        <source>No devices yet.

&quot;Add Device&quot; adds one by its address;
&quot;Discover Devices&quot; finds the devices of your network.</source>
        <extracomment>The quoted words name the buttons below the list</extracomment>
        <translation>Noch keine Geräte.

&quot;Gerät hinzufügen&quot; fügt ein Gerät über seine Adresse hinzu;
&quot;Geräte suchen&quot; findet die Geräte Ihres Netzwerks.</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n shown</source>
        <extracomment>%1: how many rows the filter shows, %n: how many rows the list has</extracomment>
        <translation>
            <numerusform>%1 von %n angezeigt</numerusform>
            <numerusform>%1 von %n angezeigt</numerusform>
        </translation>
    </message>
    <message>
        <source>Mute alerts</source>
        <translation>Alarme stummschalten</translation>
    </message>
    <message>
        <source>Unmute</source>
        <translation>Stummschaltung aufheben</translation>
    </message>
    <message>
        <source>Maintenance…</source>
        <translation>Wartung…</translation>
    </message>
    <message>
        <source>Export device list</source>
        <translation>Geräteliste exportieren</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be written.</source>
        <translation>&quot;%1&quot; konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Unreachable: behind %1</source>
        <extracomment>%1: the failed device this one is cut off behind</extracomment>
        <translation>Nicht erreichbar: hinter %1</translation>
    </message>
    <message>
        <source>The device list gives this device no address: edit it to give it one, or remove it.</source>
        <translation>Die Geräteliste enthält für dieses Gerät keine Adresse: Bearbeiten Sie es, um ihm eine zu geben, oder entfernen Sie es.</translation>
    </message>
    <message>
        <source>Round trip and loss, last hour</source>
        <translation>Umlaufzeit und Verlust, letzte Stunde</translation>
    </message>
    <message>
        <source>yes</source>
        <extracomment>A cell of the column &quot;Information on state change&quot;</extracomment>
        <translation>ja</translation>
    </message>
    <message>
        <source>no</source>
        <extracomment>A cell of the column &quot;Information on state change&quot;</extracomment>
        <translation>nein</translation>
    </message>
    <message>
        <source>For 1 hour</source>
        <translation>Für 1 Stunde</translation>
    </message>
    <message>
        <source>For 8 hours</source>
        <translation>Für 8 Stunden</translation>
    </message>
    <message>
        <source>Until unmuted</source>
        <translation>Bis zur Aufhebung</translation>
    </message>
    <message>
        <source>Show</source>
        <extracomment>The label of the chooser that filters the device list by state: All, Connected, ...</extracomment>
        <translation>Anzeigen</translation>
    </message>
</context>
<context>
    <name>Tarnwick::UserListTreeWidget</name>
    <message>
        <source>Edit</source>
        <extracomment>A row menu entry: edit the selected devices</extracomment>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Copy address</source>
        <translation>Adresse kopieren</translation>
    </message>
    <message>
        <source>Ping now</source>
        <translation>Jetzt pingen</translation>
    </message>
    <message>
        <source>Details</source>
        <extracomment>A row menu entry: open the device&apos;s details</extracomment>
        <translation>Details</translation>
    </message>
    <message>
        <source>Show on map</source>
        <translation>Auf der Karte zeigen</translation>
    </message>
    <message>
        <source>Export list as CSV...</source>
        <translation>Liste als CSV exportieren...</translation>
    </message>
    <message>
        <source>Remove</source>
        <extracomment>Title of the question whether to remove devices from the list
----------
A row menu entry: remove the selected devices from the list</extracomment>
        <translation>Entfernen</translation>
    </message>
    <message numerus="yes">
        <source>%1 and %n more</source>
        <extracomment>%1: the devices named, %n: how many more there are</extracomment>
        <translation>
            <numerusform>%1 und %n weiteres</numerusform>
            <numerusform>%1 und %n weitere</numerusform>
        </translation>
    </message>
    <message>
        <source>Remove %1 from the list?</source>
        <extracomment>%1: the device, by its address and description</extracomment>
        <translation>%1 aus der Liste entfernen?</translation>
    </message>
    <message numerus="yes">
        <source>Remove these %n devices from the list: %1?</source>
        <extracomment>Asked of two devices or more; %1: the devices, by their addresses and descriptions</extracomment>
        <translation>
            <numerusform>Dieses %n Gerät aus der Liste entfernen: %1?</numerusform>
            <numerusform>Diese %n Geräte aus der Liste entfernen: %1?</numerusform>
        </translation>
    </message>
    <message>
        <source>Trace</source>
        <extracomment>A row menu entry: the routers on the way to the device, in its details</extracomment>
        <translation>Weg verfolgen</translation>
    </message>
</context>
<context>
    <name>Tarnwick::VisualRepresentationWidget</name>
    <message>
        <source>Add device</source>
        <extracomment>The title of the dialog that picks a device to place on the map</extracomment>
        <translation>Gerät hinzufügen</translation>
    </message>
    <message>
        <source>Device:</source>
        <translation>Gerät:</translation>
    </message>
    <message>
        <source>The map is empty.

Right-click here and choose &quot;Add device...&quot; to place a device of your list;
right-click a device to join it to another with a line.</source>
        <extracomment>The quoted words name an entry of the map&apos;s menu</extracomment>
        <translation>Die Karte ist leer.

Klicken Sie hier mit der rechten Maustaste und wählen Sie &quot;Gerät hinzufügen...&quot;, um ein Gerät Ihrer Liste zu platzieren;
klicken Sie mit der rechten Maustaste auf ein Gerät, um es mit einer Linie mit einem anderen zu verbinden.</translation>
    </message>
    <message>
        <source>Connect to...</source>
        <translation>Verbinden mit...</translation>
    </message>
    <message>
        <source>Remove from map</source>
        <translation>Von der Karte entfernen</translation>
    </message>
    <message>
        <source>Line type</source>
        <translation>Linienart</translation>
    </message>
    <message>
        <source>Remove line</source>
        <translation>Linie entfernen</translation>
    </message>
    <message>
        <source>Add device...</source>
        <translation>Gerät hinzufügen...</translation>
    </message>
    <message>
        <source>Place all devices</source>
        <translation>Alle Geräte platzieren</translation>
    </message>
    <message>
        <source>Fit to window</source>
        <translation>An Fenster anpassen</translation>
    </message>
    <message>
        <source>Thin line</source>
        <translation>Dünne Linie</translation>
    </message>
    <message>
        <source>Thick line</source>
        <translation>Dicke Linie</translation>
    </message>
    <message>
        <source>Thin dotted line</source>
        <translation>Dünne gepunktete Linie</translation>
    </message>
    <message>
        <source>Thick dotted line</source>
        <translation>Dicke gepunktete Linie</translation>
    </message>
    <message>
        <source>Show learnt paths</source>
        <translation>Gelernte Wege zeigen</translation>
    </message>
    <message>
        <source>Dotted lines from each device without a line of its own to the nearest device of the list on its path</source>
        <extracomment>The dotted lines of the map: each device hangs from the nearest listed device on its path</extracomment>
        <translation>Gepunktete Linien von jedem Gerät ohne eigene Linie zum nächsten Gerät der Liste auf seinem Weg</translation>
    </message>
</context>
<context>
    <name>UserListRow</name>
    <message>
        <source>%1 s</source>
        <extracomment>A duration in the column &quot;Since&quot;: seconds</extracomment>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min</source>
        <extracomment>A duration in the column &quot;Since&quot;: minutes</extracomment>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <extracomment>A duration in the column &quot;Since&quot;: hours and minutes</extracomment>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <source>%1 d %2 h</source>
        <extracomment>A duration in the column &quot;Since&quot;: days and hours</extracomment>
        <translation>%1 d %2 h</translation>
    </message>
    <message>
        <source>Last seen %1</source>
        <translation>Zuletzt gesehen am %1</translation>
    </message>
    <message>
        <source>Not seen since Tarnwick started</source>
        <translation>Seit dem Start von Tarnwick nicht gesehen</translation>
    </message>
    <message>
        <source>%1 %</source>
        <extracomment>The share of probes lost, in percent</extracomment>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <extracomment>A round trip in milliseconds</extracomment>
        <translation>%1 ms</translation>
    </message>
</context>
</TS>
