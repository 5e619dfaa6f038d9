<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AkamaiDialog</name>
    <message>
        <source>VESK P2P - Akamai NetSession Interface</source>
        <translation>VESK P2P - Akamai NetSession Interface</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;Flareserif821 BT&apos;; font-size:9pt;&quot;&gt;The VESK patcher uses the Akamai NetSession Interface, which may utilize a limited amount of your upload bandwidth and PC resources to connect you to a peered network and improve speed and reliability of Internet content. The NetSession Interface is a secure client-side networking technology that works together with other NetSession Interfaces and with Akamai&apos;s edge servers. It acts as a networking service and uses only a limited amount of your computer&apos;s resources. More information about the Akamai NetSession Interface is available here: &lt;a href=&quot;https://www.akamai.com/client&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;https://www.akamai.com/client&lt;/span&gt;&lt;/a&gt;.&lt;/span&gt;&lt;/p&gt;
&lt;p style=&quot;-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px; font-family:&apos;Flareserif821 BT&apos;; font-size:9pt;&quot;&gt;&lt;br /&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;Flareserif821 BT&apos;; font-size:9pt;&quot;&gt;By clicking &amp;quot;Accept&amp;quot; you accept the &lt;a href=&quot;https://www.akamai.com/client&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;Akamai License Agreement&lt;/span&gt;&lt;/a&gt;.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;Flareserif821 BT&apos;; font-size:9pt;&quot;&gt;Der Vesk-Patcher verwendet das Akamai NetSession Interface, das einen begrenzten Teil Ihrer Upload-Bandbreite und PC-Ressourcen nutzen kann, um Sie mit einem Peer-Netzwerk zu verbinden und die Geschwindigkeit und Zuverlässigkeit von Internetinhalten zu verbessern. Das NetSession Interface ist eine sichere clientseitige Netzwerktechnologie, die mit anderen NetSession Interfaces und den Edge-Servern von Akamai zusammenarbeitet. Es arbeitet als Netzwerkdienst und nutzt nur einen begrenzten Teil der Ressourcen Ihres Computers. Weitere Informationen zum Akamai NetSession Interface finden Sie hier: &lt;a href=&quot;https://www.akamai.com/client&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;https://www.akamai.com/client&lt;/span&gt;&lt;/a&gt;.&lt;/span&gt;&lt;/p&gt;
&lt;p style=&quot;-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px; font-family:&apos;Flareserif821 BT&apos;; font-size:9pt;&quot;&gt;&lt;br /&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;Flareserif821 BT&apos;; font-size:9pt;&quot;&gt;Mit einem Klick auf &amp;quot;Annehmen&amp;quot; akzeptieren Sie die &lt;a href=&quot;https://www.akamai.com/client&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;Lizenzvereinbarung von Akamai&lt;/span&gt;&lt;/a&gt;.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Annehmen</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Ablehnen</translation>
    </message>
</context>
<context>
    <name>DownloadProgress</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>LAUNCH</source>
        <translation>STARTEN</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>ZURÜCK</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>TURTLE</source>
        <translation>LANGSAM</translation>
    </message>
    <message>
        <source>bigButtonBackground</source>
        <translation>bigButtonBackground</translation>
    </message>
    <message>
        <source>Phase</source>
        <translation>Phase</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Geschwindigkeit</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>Restzeit</translation>
    </message>
    <message>
        <source>UPDATE</source>
        <translation>AKTUALISIEREN</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ABBRECHEN</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Vesk Patcher Running</source>
        <comment>Error</comment>
        <translation>Vesk-Patcher läuft bereits</translation>
    </message>
    <message>
        <source>Another user is currently running an instance of the Vesk Patcher from this installation directory. Only one instance of the patcher can be running at a time.</source>
        <comment>VeskPatcher</comment>
        <translation>Ein anderer Benutzer führt den Vesk-Patcher bereits aus diesem Installationsverzeichnis aus. Es kann immer nur eine Instanz des Patchers laufen.</translation>
    </message>
    <message>
        <source>Vesk Patcher Still Running</source>
        <comment>Error</comment>
        <translation>Vesk-Patcher läuft noch</translation>
    </message>
    <message>
        <source>An instance of the Vesk Patcher still appears to be running. You may experience difficulties patching.</source>
        <comment>VeskPatcher</comment>
        <translation>Eine Instanz des Vesk-Patchers scheint noch zu laufen. Beim Patchen können Probleme auftreten.</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <comment>Download Progress</comment>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>%1KB</source>
        <comment>FileSize</comment>
        <translation>%1&#xa0;KB</translation>
    </message>
    <message>
        <source>%1MB</source>
        <comment>FileSize</comment>
        <translation>%1&#xa0;MB</translation>
    </message>
    <message>
        <source>%1GB</source>
        <comment>FileSize</comment>
        <translation>%1&#xa0;GB</translation>
    </message>
    <message>
        <source>%1KB/s</source>
        <comment>TransferRate</comment>
        <translation>%1&#xa0;KB/s</translation>
    </message>
    <message>
        <source>%1MB/s</source>
        <comment>TransferRate</comment>
        <translation>%1&#xa0;MB/s</translation>
    </message>
    <message>
        <source>%1GB/s</source>
        <comment>TransferRate</comment>
        <translation>%1&#xa0;GB/s</translation>
    </message>
    <message>
        <source>Calculating time remaining</source>
        <translation>Restzeit wird berechnet</translation>
    </message>
    <message>
        <source>Less than 15 seconds remaining</source>
        <translation>Noch unter 15&#xa0;Sekunden</translation>
    </message>
    <message>
        <source>Less than a minute remaining</source>
        <translation>Noch unter einer Minute</translation>
    </message>
    <message>
        <source>%1 minutes remaining</source>
        <translation>Noch %1&#xa0;Minuten</translation>
    </message>
    <message>
        <source>About an hour remaining</source>
        <translation>Noch etwa eine Stunde</translation>
    </message>
    <message>
        <source>%1 hours remaining</source>
        <translation>Noch %1&#xa0;Stunden</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Warten</translation>
    </message>
    <message>
        <source>Checking Local Files</source>
        <translation>Prüfen der lokalen Dateien</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>Verifying</source>
        <translation>Überprüfen</translation>
    </message>
    <message>
        <source>Decompressing</source>
        <translation>Entpacken</translation>
    </message>
    <message>
        <source>Applying</source>
        <translation>Anwenden</translation>
    </message>
    <message>
        <source>Converting to Streaming Client</source>
        <translation>Umstellen auf den Streaming-Client</translation>
    </message>
    <message>
        <source>Completing Installation</source>
        <translation>Abschließen der Installation</translation>
    </message>
    <message>
        <source>Installing Akamai NetSession Interface</source>
        <translation>Installieren von Akamai NetSession Interface</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Erfolgreich</translation>
    </message>
    <message>
        <source>No Patch Needed</source>
        <translation>Kein Patch nötig</translation>
    </message>
    <message>
        <source>Low Disk Space</source>
        <translation>Zu wenig Speicherplatz</translation>
    </message>
    <message>
        <source>Full Recovery</source>
        <translation>Vollständige Reparatur</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Failure</source>
        <translation>Fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>RegionSelectDialog</name>
    <message>
        <source>Select Region</source>
        <translation>Region wählen</translation>
    </message>
    <message>
        <source>Please select the region you wish to play in. Note this can be changed in the settings dialog.</source>
        <translation>Bitte wählen Sie die Region, in der Sie spielen möchten. Sie können sie später in den Einstellungen ändern.</translation>
    </message>
</context>
<context>
    <name>SettingsUI</name>
    <message>
        <source>Change Language?</source>
        <translation>Sprache ändern?</translation>
    </message>
    <message>
        <source>Reset Settings?</source>
        <translation>Einstellungen zurücksetzen?</translation>
    </message>
    <message>
        <source>Are you sure you would like to reset all of your settings?</source>
        <translation>Möchten Sie wirklich alle Einstellungen zurücksetzen?</translation>
    </message>
    <message>
        <source>Apply Changes?</source>
        <translation>Änderungen übernehmen?</translation>
    </message>
    <message>
        <source>You&apos;ve made changes to the settings without saving. Would you like to apply these settings?</source>
        <translation>Sie haben Einstellungen geändert, ohne sie zu speichern. Möchten Sie diese Einstellungen übernehmen?</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Englisch</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Französisch</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Fullscreen</source>
        <comment>Window Select ComboItem</comment>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>Windowed</source>
        <comment>Window Select ComboItem</comment>
        <translation>Fenster</translation>
    </message>
    <message>
        <source>Are you sure you want to change languages?</source>
        <translation>Möchten Sie die Sprache wirklich ändern?</translation>
    </message>
</context>
<context>
    <name>SocialMedia</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>VESKCONNECT</source>
        <translation>VESKCONNECT</translation>
    </message>
    <message>
        <source>&lt;font color=&quot;white&quot;&gt;STATUS:  NOT SIGNED IN&lt;/font&gt;</source>
        <translation>&lt;font color=&quot;white&quot;&gt;STATUS:  NICHT ANGEMELDET&lt;/font&gt;</translation>
    </message>
    <message>
        <source>Keep me signed in</source>
        <translation>Angemeldet bleiben</translation>
    </message>
    <message>
        <source>SIGN IN</source>
        <translation>ANMELDEN</translation>
    </message>
    <message>
        <source>bigButtonBackground</source>
        <translation>bigButtonBackground</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>ZURÜCK</translation>
    </message>
    <message>
        <source>about:blank</source>
        <translation>about:blank</translation>
    </message>
</context>
<context>
    <name>SoftwareChecker</name>
    <message>
        <source>Click here to download</source>
        <translation>Klicken Sie hier, um sie herunterzuladen</translation>
    </message>
    <message>
        <source>Do you wish to continue?</source>
        <translation>Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>Missing Software!</source>
        <comment>Software Checker</comment>
        <translation>Fehlende Software!</translation>
    </message>
    <message>
        <source>Download Failed</source>
        <comment>Download</comment>
        <translation>Download fehlgeschlagen</translation>
    </message>
    <message>
        <source>Setup Failed</source>
        <comment>Download</comment>
        <translation>Setup fehlgeschlagen</translation>
    </message>
    <message>
        <source>Graphics runtime missing!</source>
        <comment>Software Checker</comment>
        <translation>Grafik-Laufzeitumgebung fehlt!</translation>
    </message>
    <message>
        <source>The graphics libraries the game needs could not be loaded. The graphics runtime setup will now be downloaded and run.</source>
        <comment>Software Checker</comment>
        <translation>Die Grafikbibliotheken, die das Spiel benötigt, konnten nicht geladen werden. Das Setup der Grafik-Laufzeitumgebung wird jetzt heruntergeladen und ausgeführt.</translation>
    </message>
    <message>
        <source>The graphics runtime setup failed to install
</source>
        <translation>Die Grafik-Laufzeitumgebung konnte nicht installiert werden
</translation>
    </message>
    <message>
        <source>The system&apos;s C++ runtime (libstdc++) was not found &lt;br&gt; </source>
        <translation>Die C++-Laufzeitbibliothek des Systems (libstdc++) wurde nicht gefunden &lt;br&gt; </translation>
    </message>
    <message>
        <source>Unable to download the graphics runtime setup. (Error #4001)</source>
        <translation>Das Setup der Grafik-Laufzeitumgebung konnte nicht heruntergeladen werden. (Fehler #4001)</translation>
    </message>
    <message>
        <source>The graphics runtime setup failed to start. (Error #4002)</source>
        <translation>Das Setup der Grafik-Laufzeitumgebung konnte nicht gestartet werden. (Fehler #4002)</translation>
    </message>
</context>
<context>
    <name>StreamingProgress</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>PAUSE</source>
        <translation>PAUSE</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>ZURÜCK</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ABBRECHEN</translation>
    </message>
    <message>
        <source>bigButtonBackground</source>
        <translation>bigButtonBackground</translation>
    </message>
    <message>
        <source>Phase</source>
        <translation>Phase</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Geschwindigkeit</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>Restzeit</translation>
    </message>
    <message>
        <source>PLAY</source>
        <translation>SPIELEN</translation>
    </message>
    <message>
        <source>UPDATE</source>
        <translation>AKTUALISIEREN</translation>
    </message>
    <message>
        <source>PLAYABLE</source>
        <translation>SPIELBAR</translation>
    </message>
    <message>
        <source>STARTUP</source>
        <translation>START</translation>
    </message>
</context>
<context>
    <name>VeskTooltip</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
</context>
<context>
    <name>ZEL::DownloadProgressUI</name>
    <message>
        <source>UPDATE</source>
        <comment>Play Button</comment>
        <translation>AKTUALISIEREN</translation>
    </message>
    <message>
        <source>PLAY</source>
        <comment>Play Button</comment>
        <translation>SPIELEN</translation>
    </message>
</context>
<context>
    <name>ZEL::GameAuthMorva</name>
    <message>
        <source>Authentication</source>
        <translation>Authentifizierung</translation>
    </message>
    <message>
        <source>Failed to login as a guest account. Please wait a few minutes and try again.</source>
        <translation>Die Anmeldung als Gast ist fehlgeschlagen. Bitte warten Sie einige Minuten und versuchen Sie es dann erneut.</translation>
    </message>
</context>
<context>
    <name>ZEL::SocialMedia</name>
    <message>
        <source>&lt;font color=&quot;white&quot;&gt;SIGNED IN AS&lt;/font&gt; &lt;font color=&quot;#21e500&quot;&gt;%1&lt;/font&gt;</source>
        <translation>&lt;font color=&quot;white&quot;&gt;ANGEMELDET ALS&lt;/font&gt; &lt;font color=&quot;#21e500&quot;&gt;%1&lt;/font&gt;</translation>
    </message>
    <message>
        <source>SIGN OUT</source>
        <translation>ABMELDEN</translation>
    </message>
    <message>
        <source>STATUS: &lt;font color=&quot;white&quot;&gt;NOT SIGNED IN&lt;/font&gt;</source>
        <translation>STATUS: &lt;font color=&quot;white&quot;&gt;NICHT ANGEMELDET&lt;/font&gt;</translation>
    </message>
    <message>
        <source>SIGN IN</source>
        <translation>ANMELDEN</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ABBRECHEN</translation>
    </message>
    <message>
        <source>Login Failed</source>
        <translation>Anmeldung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Your login request could not be completed at this time. Please try again later. (Error #2030)</source>
        <translation>Ihre Anmeldung konnte derzeit nicht abgeschlossen werden. Bitte versuchen Sie es später erneut. (Fehler #2030)</translation>
    </message>
    <message>
        <source>There was an error logging in to Facebook. (Error #2031:%1)</source>
        <translation>Bei der Anmeldung bei Facebook ist ein Fehler aufgetreten. (Fehler #2031:%1)</translation>
    </message>
    <message>
        <source>There was an error logging in to Facebook. (Error #2032)</source>
        <translation>Bei der Anmeldung bei Facebook ist ein Fehler aufgetreten. (Fehler #2032)</translation>
    </message>
    <message>
        <source>There was an error logging in to Twitter. (Error #2033)</source>
        <translation>Bei der Anmeldung bei Twitter ist ein Fehler aufgetreten. (Fehler #2033)</translation>
    </message>
    <message>
        <source>There was an error logging in to Tumblr. (Error #2040)</source>
        <translation>Bei der Anmeldung bei Tumblr ist ein Fehler aufgetreten. (Fehler #2040)</translation>
    </message>
    <message>
        <source>There was an error logging in to Twitter. (Error #2034)</source>
        <translation>Bei der Anmeldung bei Twitter ist ein Fehler aufgetreten. (Fehler #2034)</translation>
    </message>
    <message>
        <source>There was an error logging in to Twitter. (Error #2035)</source>
        <translation>Bei der Anmeldung bei Twitter ist ein Fehler aufgetreten. (Fehler #2035)</translation>
    </message>
    <message>
        <source>There was an error logging in to Tumblr. (Error #2041)</source>
        <translation>Bei der Anmeldung bei Tumblr ist ein Fehler aufgetreten. (Fehler #2041)</translation>
    </message>
    <message>
        <source>There was an error logging in to Tumblr. (Error #2042)</source>
        <translation>Bei der Anmeldung bei Tumblr ist ein Fehler aufgetreten. (Fehler #2042)</translation>
    </message>
    <message>
        <source>There was an error logging in to Tumblr. (Error #2043)</source>
        <translation>Bei der Anmeldung bei Tumblr ist ein Fehler aufgetreten. (Fehler #2043)</translation>
    </message>
    <message>
        <source>There was an error logging in to YouTube. (Error #2036:%1)</source>
        <translation>Bei der Anmeldung bei YouTube ist ein Fehler aufgetreten. (Fehler #2036:%1)</translation>
    </message>
    <message>
        <source>There was an error logging in to YouTube. (Error #2038)</source>
        <translation>Bei der Anmeldung bei YouTube ist ein Fehler aufgetreten. (Fehler #2038)</translation>
    </message>
    <message>
        <source>There was an error logging in to YouTube. (Error #2039)</source>
        <translation>Bei der Anmeldung bei YouTube ist ein Fehler aufgetreten. (Fehler #2039)</translation>
    </message>
    <message>
        <source>You have been signed out from all social networks because your stored credentials were not valid. Please log in from the &lt;b&gt;VESKconnect&lt;/b&gt; screen again.</source>
        <translation>Sie wurden von allen sozialen Netzwerken abgemeldet, weil Ihre gespeicherten Anmeldedaten ungültig waren. Bitte melden Sie sich im Bildschirm &lt;b&gt;VESKconnect&lt;/b&gt; erneut an.</translation>
    </message>
    <message>
        <source>Some of your saved social network logins have expired. Please log in from the &lt;b&gt;VESKconnect&lt;/b&gt; screen again.</source>
        <translation>Einige Ihrer gespeicherten Anmeldungen bei sozialen Netzwerken sind abgelaufen. Bitte melden Sie sich im Bildschirm &lt;b&gt;VESKconnect&lt;/b&gt; erneut an.</translation>
    </message>
    <message>
        <source>Signing in with %1 is not set up for this launcher.</source>
        <translation>Die Anmeldung über %1 ist für diesen Launcher nicht eingerichtet.</translation>
    </message>
</context>
<context>
    <name>ZEL::StreamingProgressUI</name>
    <message>
        <source>PAUSE</source>
        <translation>PAUSE</translation>
    </message>
    <message>
        <source>UPDATE</source>
        <translation>AKTUALISIEREN</translation>
    </message>
    <message>
        <source>PLAY</source>
        <translation>SPIELEN</translation>
    </message>
    <message>
        <source>Extracting</source>
        <translation>Entpacken</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Throttled</source>
        <translation>Gedrosselt</translation>
    </message>
    <message>
        <source>The game is now downloading. Once the bar gets to the &lt;b&gt;&lt;font color=&apos;#B1E988&apos;&gt;PLAYABLE&lt;/font&gt;&lt;/b&gt; phase you will be able to launch the game without having to wait for all the data to be downloaded.</source>
        <translation>Das Spiel wird jetzt heruntergeladen. Sobald der Balken die Phase &lt;b&gt;&lt;font color=&apos;#B1E988&apos;&gt;SPIELBAR&lt;/font&gt;&lt;/b&gt; erreicht, können Sie das Spiel starten, ohne zu warten, bis alle Daten heruntergeladen sind.</translation>
    </message>
    <message>
        <source>You can now launch the game and data will be downloaded while you play. While playing, look for the download indicator at the top of the screen:&lt;br/&gt;&lt;br/&gt;&lt;img src=&apos;:/veskpatchui/Resources/cycle_yellow.png&apos;/&gt; A yellow icon means the game is downloading things around you, so you should expect nearby monsters and players to load more slowly.&lt;br/&gt;&lt;img src=&apos;:/veskpatchui/Resources/cycle_green.png&apos;/&gt; A green icon means everything around you is loaded and you should experience smoother gameplay.&lt;br/&gt;&lt;br/&gt;%1If at any time during gameplay you&apos;re not happy with your experience you can exit the game and wait here for the download to finish. Once the download is complete your game experience will be normal.</source>
        <translation>Sie können das Spiel jetzt starten; die Daten werden heruntergeladen, während Sie spielen. Achten Sie beim Spielen auf die Download-Anzeige oben auf dem Bildschirm:&lt;br/&gt;&lt;br/&gt;&lt;img src=&apos;:/veskpatchui/Resources/cycle_yellow.png&apos;/&gt; Ein gelbes Symbol bedeutet, dass das Spiel gerade Inhalte in Ihrer Umgebung herunterlädt. Monster und Spieler in der Nähe werden dann langsamer geladen.&lt;br/&gt;&lt;img src=&apos;:/veskpatchui/Resources/cycle_green.png&apos;/&gt; Ein grünes Symbol bedeutet, dass alles in Ihrer Umgebung geladen ist und das Spiel flüssiger laufen sollte.&lt;br/&gt;&lt;br/&gt;%1Wenn Sie beim Spielen einmal nicht zufrieden sind, können Sie das Spiel beenden und hier warten, bis der Download abgeschlossen ist. Danach läuft das Spiel wieder ganz normal.</translation>
    </message>
    <message>
        <source>For best results, an Internet connection of at least 5 Mbps is necessary. </source>
        <translation>Für ein optimales Ergebnis ist eine Internetverbindung mit mindestens 5&#xa0;Mbit/s nötig. </translation>
    </message>
    <message>
        <source>RESUME</source>
        <translation>FORTSETZEN</translation>
    </message>
</context>
<context>
    <name>ZEL::VeskPatchUI</name>
    <message>
        <source>Failed to find area</source>
        <translation>Bereich nicht gefunden</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Fehler!</translation>
    </message>
    <message>
        <source>(optional)</source>
        <comment>Second Factor Placeholder Text</comment>
        <translation>(optional)</translation>
    </message>
    <message>
        <source>Failed to start Vantel launcher</source>
        <translation>Der Vantel-Launcher konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>PLAY AS GUEST</source>
        <comment>Play Button</comment>
        <translation>ALS GAST SPIELEN</translation>
    </message>
    <message>
        <source>PLAY</source>
        <comment>Play Button</comment>
        <translation>SPIELEN</translation>
    </message>
    <message>
        <source>VESK P2P</source>
        <translation>VESK P2P</translation>
    </message>
    <message>
        <source>The VESK patcher supports using peer-to-peer connections to improve download speeds. Would you like to enable P2P?</source>
        <translation>Der Vesk-Patcher kann Peer-to-Peer-Verbindungen nutzen, um Downloads zu beschleunigen. Möchten Sie P2P aktivieren?</translation>
    </message>
    <message>
        <source>Yes, use P2P</source>
        <translation>Ja, P2P nutzen</translation>
    </message>
    <message>
        <source>No, don&apos;t use P2P</source>
        <translation>Nein, kein P2P</translation>
    </message>
    <message>
        <source>Low Disk Space</source>
        <comment>Error</comment>
        <translation>Zu wenig Speicherplatz</translation>
    </message>
    <message>
        <source>Patching requires %1GB of disk space. You only have %2GB. (Error #1017)</source>
        <comment>Error</comment>
        <translation>Für den Patch werden %1&#xa0;GB Speicherplatz benötigt. Es sind nur %2&#xa0;GB frei. (Fehler #1017)</translation>
    </message>
    <message>
        <source>Update List Failed</source>
        <comment>Patch Result</comment>
        <translation>Update-Liste nicht verfügbar</translation>
    </message>
    <message>
        <source>Could not connect to update server. Please check your network settings. (Error #1013).</source>
        <comment>Patch Result</comment>
        <translation>Keine Verbindung zum Update-Server möglich. Bitte überprüfen Sie Ihre Netzwerkeinstellungen. (Fehler #1013).</translation>
    </message>
    <message>
        <source>Cannot connect to update server. Please try again in a few minutes. (Error #1014).</source>
        <comment>Patch Result</comment>
        <translation>Der Update-Server ist nicht erreichbar. Bitte versuchen Sie es in einigen Minuten erneut. (Fehler #1014).</translation>
    </message>
    <message>
        <source>Cannot download the update list at this time. Please try again in a few minutes. (Error #1015).</source>
        <comment>Patch Result</comment>
        <translation>Die Update-Liste kann derzeit nicht heruntergeladen werden. Bitte versuchen Sie es in einigen Minuten erneut. (Fehler #1015).</translation>
    </message>
    <message>
        <source>Version Download Failed</source>
        <translation>Download der Version fehlgeschlagen</translation>
    </message>
    <message>
        <source>Cannot update to the current version at this time. Please try again in a few minutes. (Error #1016)</source>
        <translation>Die Aktualisierung auf die aktuelle Version ist derzeit nicht möglich. Bitte versuchen Sie es in einigen Minuten erneut. (Fehler #1016)</translation>
    </message>
    <message>
        <source>Unable to patch data!</source>
        <translation>Die Daten können nicht gepatcht werden!</translation>
    </message>
    <message>
        <source>Please close the client before patching!</source>
        <translation>Bitte schließen Sie das Spiel vor dem Patchen!</translation>
    </message>
    <message>
        <source>If you cancel the patch the game will not be able to download any additional data and will have to exit. Are you sure you want to cancel?</source>
        <translation>Wenn Sie den Patch abbrechen, kann das Spiel keine weiteren Daten herunterladen und muss beendet werden. Möchten Sie wirklich abbrechen?</translation>
    </message>
    <message>
        <source>Patching in progress. Would you like to cancel?</source>
        <translation>Der Patch läuft. Möchten Sie ihn abbrechen?</translation>
    </message>
    <message>
        <source>Cancel patch</source>
        <comment>Patch</comment>
        <translation>Patch abbrechen</translation>
    </message>
    <message>
        <source>Authentication expired</source>
        <comment>Authentication</comment>
        <translation>Anmeldung abgelaufen</translation>
    </message>
    <message>
        <source>Your login session has expired. Please log-in again to continue. (Error #2019)</source>
        <comment>Authentication</comment>
        <translation>Ihre Sitzung ist abgelaufen. Bitte melden Sie sich erneut an, um fortzufahren. (Fehler #2019)</translation>
    </message>
    <message>
        <source>Launch Failed</source>
        <translation>Start fehlgeschlagen</translation>
    </message>
    <message>
        <source>VESK has failed to launch. (Error #1019)</source>
        <translation>VESK konnte nicht gestartet werden. (Fehler #1019)</translation>
    </message>
    <message>
        <source>VESK has failed to launch. (Error #1020)</source>
        <translation>VESK konnte nicht gestartet werden. (Fehler #1020)</translation>
    </message>
    <message>
        <source>VESK has failed to launch. (Error #1036:%1)</source>
        <translation>VESK konnte nicht gestartet werden. (Fehler #1036:%1)</translation>
    </message>
    <message>
        <source>VESK has failed to launch. (Error #1037:%1)</source>
        <translation>VESK konnte nicht gestartet werden. (Fehler #1037:%1)</translation>
    </message>
    <message>
        <source>Patch Failed</source>
        <translation>Patch fehlgeschlagen</translation>
    </message>
    <message>
        <source>You don&apos;t have the necessary permissions to patch. Please restart the patcher with administrator privileges. (Error #%1)</source>
        <translation>Ihnen fehlen die nötigen Berechtigungen zum Patchen. Bitte starten Sie den Patcher mit Administratorrechten neu. (Fehler #%1)</translation>
    </message>
    <message>
        <source>Patch Complete</source>
        <translation>Patch abgeschlossen</translation>
    </message>
    <message>
        <source>Patch Successful.</source>
        <translation>Patch erfolgreich.</translation>
    </message>
    <message>
        <source>No Patch Needed</source>
        <translation>Kein Patch nötig</translation>
    </message>
    <message>
        <source>Already up to date.</source>
        <translation>Bereits auf dem neuesten Stand.</translation>
    </message>
    <message>
        <source>Patching has failed. (Error #1001)
Last Message: %1</source>
        <translation>Das Patchen ist fehlgeschlagen. (Fehler #1001)
Letzte Meldung: %1</translation>
    </message>
    <message>
        <source>Cannot download the update list at this time. Please try again in a few minutes. (Error #1002)</source>
        <translation>Die Update-Liste kann derzeit nicht heruntergeladen werden. Bitte versuchen Sie es in einigen Minuten erneut. (Fehler #1002)</translation>
    </message>
    <message>
        <source>Downloading failed. (Error #1003)</source>
        <translation>Der Download ist fehlgeschlagen. (Fehler #1003)</translation>
    </message>
    <message>
        <source>Downloaded files are corrupted. (Error #1004)
Last Message: %1</source>
        <translation>Heruntergeladene Dateien sind beschädigt. (Fehler #1004)
Letzte Meldung: %1</translation>
    </message>
    <message>
        <source>Unable to apply patch. (Error #1005)
Last Message: %1</source>
        <translation>Der Patch kann nicht angewendet werden. (Fehler #1005)
Letzte Meldung: %1</translation>
    </message>
    <message>
        <source>Failed to download remote manifest. (Error #1006)</source>
        <translation>Das Manifest des Servers konnte nicht heruntergeladen werden. (Fehler #1006)</translation>
    </message>
    <message>
        <source>New version doesn&apos;t match expected result. (Error #1007)</source>
        <translation>Die neue Version entspricht nicht dem erwarteten Ergebnis. (Fehler #1007)</translation>
    </message>
    <message>
        <source>Failed to move existing files. (Error #1008)</source>
        <translation>Vorhandene Dateien konnten nicht verschoben werden. (Fehler #1008)</translation>
    </message>
    <message>
        <source>Could not connect to update server. Please check your network settings. (Error #1009)</source>
        <translation>Keine Verbindung zum Update-Server möglich. Bitte überprüfen Sie Ihre Netzwerkeinstellungen. (Fehler #1009)</translation>
    </message>
    <message>
        <source>Cannot connect to update server. Please try again in a few minutes. (Error #1010)</source>
        <translation>Der Update-Server ist nicht erreichbar. Bitte versuchen Sie es in einigen Minuten erneut. (Fehler #1010)</translation>
    </message>
    <message>
        <source>Cannot download the update files at this time. Please try again in a few minutes. (Error #1011)</source>
        <translation>Die Update-Dateien können derzeit nicht heruntergeladen werden. Bitte versuchen Sie es in einigen Minuten erneut. (Fehler #1011)</translation>
    </message>
    <message>
        <source>Recovery Failed</source>
        <translation>Reparatur fehlgeschlagen</translation>
    </message>
    <message>
        <source>Cannot recover at this time. Please try again in a few minutes. (Error #1012)</source>
        <translation>Eine Reparatur ist derzeit nicht möglich. Bitte versuchen Sie es in einigen Minuten erneut. (Fehler #1012)</translation>
    </message>
    <message>
        <source>Can&apos;t create local folders for patching. Please re-run with Administrator privileges. (Error #1027)</source>
        <translation>Die lokalen Ordner für den Patch können nicht angelegt werden. Bitte starten Sie den Patcher mit Administratorrechten neu. (Fehler #1027)</translation>
    </message>
    <message>
        <source>Unable to determine list of files to download. Please try again in a few minutes. (Error #1028)</source>
        <translation>Die Liste der herunterzuladenden Dateien kann nicht ermittelt werden. Bitte versuchen Sie es in einigen Minuten erneut. (Fehler #1028)</translation>
    </message>
    <message>
        <source>Unable to determine the current version. Please try again in a few minutes. (Error #1029)</source>
        <translation>Die aktuelle Version kann nicht ermittelt werden. Bitte versuchen Sie es in einigen Minuten erneut. (Fehler #1029)</translation>
    </message>
    <message>
        <source>Verification of patch results failed. Please try again later. (Error #1030)</source>
        <translation>Die Überprüfung des Patch-Ergebnisses ist fehlgeschlagen. Bitte versuchen Sie es später erneut. (Fehler #1030)</translation>
    </message>
    <message>
        <source>Downloads stalled and were unable to complete. There may be a problem with your connection. (Error #1031)</source>
        <translation>Die Downloads sind ins Stocken geraten und konnten nicht abgeschlossen werden. Möglicherweise gibt es ein Problem mit Ihrer Verbindung. (Fehler #1031)</translation>
    </message>
    <message>
        <source>Patching server was unable to resume your download request. (Error #1032)</source>
        <translation>Der Patch-Server konnte Ihren Download nicht fortsetzen. (Fehler #1032)</translation>
    </message>
    <message>
        <source>There was an error receiving data. Please try again. (Error #1033)</source>
        <translation>Beim Empfangen der Daten ist ein Fehler aufgetreten. Bitte versuchen Sie es erneut. (Fehler #1033)</translation>
    </message>
    <message>
        <source>Network operation timed out. Please check your connection. (Error #1034)</source>
        <translation>Zeitüberschreitung im Netzwerk. Bitte überprüfen Sie Ihre Verbindung. (Fehler #1034)</translation>
    </message>
    <message>
        <source>The server rejected a download. There may be a problem with your computer&apos;s clock. (Error #1035)</source>
        <translation>Der Server hat einen Download abgelehnt. Möglicherweise geht die Uhr Ihres Computers falsch. (Fehler #1035)</translation>
    </message>
    <message>
        <source>Could not start patching process. (Error #1024)
Last Message: %1</source>
        <translation>Der Patch-Vorgang konnte nicht gestartet werden. (Fehler #1024)
Letzte Meldung: %1</translation>
    </message>
    <message>
        <source>Could not initiate communication with the patching process. (Error #1025)</source>
        <translation>Die Verbindung zum Patch-Vorgang konnte nicht hergestellt werden. (Fehler #1025)</translation>
    </message>
    <message>
        <source>Error communicating with the patching process. (Error #1026)</source>
        <translation>Fehler bei der Kommunikation mit dem Patch-Vorgang. (Fehler #1026)</translation>
    </message>
    <message>
        <source>Data files are locked by another application. Please close all running instances of the game before patching. (Error #1038)</source>
        <translation>Die Datendateien sind von einer anderen Anwendung gesperrt. Bitte schließen Sie vor dem Patchen alle laufenden Instanzen des Spiels. (Fehler #1038)</translation>
    </message>
    <message>
        <source>Patching has failed. (Error #%1)</source>
        <translation>Das Patchen ist fehlgeschlagen. (Fehler #%1)</translation>
    </message>
    <message>
        <source>Peer-to-peer patching has failed. If you get this error consistently try disabling peer-to-peer downloads on the Settings screen. (Error #%1)</source>
        <translation>Das Patchen über Peer-to-Peer ist fehlgeschlagen. Wenn dieser Fehler immer wieder auftritt, deaktivieren Sie Peer-to-Peer-Downloads in den Einstellungen. (Fehler #%1)</translation>
    </message>
    <message>
        <source>Region Not Updated</source>
        <translation>Region nicht aktualisiert</translation>
    </message>
    <message>
        <source>The region you are connecting to has not yet been updated, but will be soon.                     If you want to play now in this region a full re-download is necessary.  Proceed?</source>
        <translation>Die Region, mit der Sie sich verbinden, wurde noch nicht aktualisiert, wird es aber bald. Wenn Sie jetzt in dieser Region spielen möchten, müssen alle Daten neu heruntergeladen werden. Fortfahren?</translation>
    </message>
    <message>
        <source>You are currently assigned to the &lt;b&gt;%1&lt;/b&gt; region.
You can change your region at any time from the &lt;b&gt;SETTINGS&lt;/b&gt; screen.</source>
        <translation>Sie sind derzeit der Region &lt;b&gt;%1&lt;/b&gt; zugeordnet.
Sie können Ihre Region jederzeit unter &lt;b&gt;EINSTELLUNGEN&lt;/b&gt; ändern.</translation>
    </message>
    <message>
        <source>Failed to connect to the authentication server. (Error #2005)</source>
        <translation>Keine Verbindung zum Authentifizierungsserver möglich. (Fehler #2005)</translation>
    </message>
    <message>
        <source>Authentication Failed. Please check your email address and password, and if enabled, your authentication code. (Error #2001)</source>
        <translation>Authentifizierung fehlgeschlagen. Bitte überprüfen Sie Ihre E-Mail-Adresse, Ihr Passwort und, falls aktiviert, Ihren Authentifizierungscode. (Fehler #2001)</translation>
    </message>
    <message>
        <source>An Invalid Response was received from the server. (Error #2004)</source>
        <translation>Der Server hat eine ungültige Antwort gesendet. (Fehler #2004)</translation>
    </message>
    <message>
        <source>There was an error with your authentication ticket. Please log in again. (Error #2011)</source>
        <translation>Mit Ihrem Anmeldeticket ist ein Fehler aufgetreten. Bitte melden Sie sich erneut an. (Fehler #2011)</translation>
    </message>
    <message>
        <source>Your password has been changed since you logged in. Please log in again. (Error #2010)</source>
        <translation>Ihr Passwort wurde seit Ihrer Anmeldung geändert. Bitte melden Sie sich erneut an. (Fehler #2010)</translation>
    </message>
    <message>
        <source>Your account has been blocked from making further login requests. Please try again later. (Error #2012)</source>
        <translation>Für Ihr Konto sind vorerst keine weiteren Anmeldeversuche möglich. Bitte versuchen Sie es später erneut. (Fehler #2012)</translation>
    </message>
    <message>
        <source>The server received an invalid login request. Please try again later. (Error #2014)</source>
        <translation>Der Server hat eine ungültige Anmeldeanfrage erhalten. Bitte versuchen Sie es später erneut. (Fehler #2014)</translation>
    </message>
    <message>
        <source>The server had an error and was unable to process this login request. Please try again later. (Error #2015)</source>
        <translation>Auf dem Server ist ein Fehler aufgetreten, die Anmeldeanfrage konnte nicht verarbeitet werden. Bitte versuchen Sie es später erneut. (Fehler #2015)</translation>
    </message>
    <message>
        <source>Your account has been rate-limited for exceeding the number of bad login attempts in a short period. Please try again later. (Error #2013)</source>
        <translation>Ihr Konto wurde vorübergehend gesperrt, weil in kurzer Zeit zu viele fehlgeschlagene Anmeldeversuche erfolgt sind. Bitte versuchen Sie es später erneut. (Fehler #2013)</translation>
    </message>
    <message>
        <source>Could not connect to authentication server. Please check your network settings. (Error #2022)</source>
        <translation>Keine Verbindung zum Authentifizierungsserver möglich. Bitte überprüfen Sie Ihre Netzwerkeinstellungen. (Fehler #2022)</translation>
    </message>
    <message>
        <source>Cannot connect to authentication server. Please try again in a few minutes. (Error #2023)</source>
        <translation>Der Authentifizierungsserver ist nicht erreichbar. Bitte versuchen Sie es in einigen Minuten erneut. (Fehler #2023)</translation>
    </message>
    <message>
        <source>There was an error receiving data. Please try again. (Error #2024)</source>
        <translation>Beim Empfangen der Daten ist ein Fehler aufgetreten. Bitte versuchen Sie es erneut. (Fehler #2024)</translation>
    </message>
    <message>
        <source>Network operation timed out. Please check your connection. (Error #2025)</source>
        <translation>Zeitüberschreitung im Netzwerk. Bitte überprüfen Sie Ihre Verbindung. (Fehler #2025)</translation>
    </message>
    <message>
        <source>The login request was not valid. Please try again later. (Error #2016)</source>
        <translation>Die Anmeldeanfrage war ungültig. Bitte versuchen Sie es später erneut. (Fehler #2016)</translation>
    </message>
    <message>
        <source>Your client was not authorized to make a login request. Please try again later. (Error #2017)</source>
        <translation>Ihr Client ist nicht berechtigt, eine Anmeldeanfrage zu senden. Bitte versuchen Sie es später erneut. (Fehler #2017)</translation>
    </message>
    <message>
        <source>Your client was forbidden from accessing the login server. Please try again later. (Error #2018)</source>
        <translation>Ihrem Client wurde der Zugriff auf den Anmeldeserver verweigert. Bitte versuchen Sie es später erneut. (Fehler #2018)</translation>
    </message>
    <message>
        <source>Your account requires the use of an authentication code. Please provide your current authentication code and try again. (Error #2026)</source>
        <translation>Für Ihr Konto ist ein Authentifizierungscode erforderlich. Bitte geben Sie Ihren aktuellen Authentifizierungscode ein und versuchen Sie es erneut. (Fehler #2026)</translation>
    </message>
    <message>
        <source>An error occurred in the authentication framework. (Error #2027)</source>
        <translation>Im Authentifizierungssystem ist ein Fehler aufgetreten. (Fehler #2027)</translation>
    </message>
    <message>
        <source>Unknown error during authentication. (Error #2006)</source>
        <translation>Unbekannter Fehler bei der Authentifizierung. (Fehler #2006)</translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <comment>Authentication</comment>
        <translation>Authentifizierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Your account has been suspended or banned.  Please check your registered email for a message regarding this action, or contact customer support at %1. (Error #2003)</source>
        <comment>Authentication</comment>
        <translation>Ihr Konto wurde gesperrt. Bitte suchen Sie in Ihrem E-Mail-Postfach nach einer Nachricht zu dieser Maßnahme oder wenden Sie sich an den Kundensupport unter %1. (Fehler #2003)</translation>
    </message>
    <message>
        <source>Your account requires the use of an authentication code. Please provide your current authentication code and try again.</source>
        <translation>Für Ihr Konto ist ein Authentifizierungscode erforderlich. Bitte geben Sie Ihren aktuellen Authentifizierungscode ein und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>An Invalid Response was received from the server. (Error #2004)</source>
        <comment>Authentication</comment>
        <translation>Der Server hat eine ungültige Antwort gesendet. (Fehler #2004)</translation>
    </message>
    <message>
        <source>Authentication failed.
Please check your email address and password, and if enabled, your authentication code.</source>
        <translation>Authentifizierung fehlgeschlagen.
Bitte überprüfen Sie Ihre E-Mail-Adresse, Ihr Passwort und, falls aktiviert, Ihren Authentifizierungscode.</translation>
    </message>
    <message>
        <source>Your login session has expired. Please log-in again to continue. (Error #2020)</source>
        <comment>Authentication</comment>
        <translation>Ihre Sitzung ist abgelaufen. Bitte melden Sie sich erneut an, um fortzufahren. (Fehler #2020)</translation>
    </message>
    <message>
        <source>Begin Recovery</source>
        <comment>Recovery</comment>
        <translation>Reparatur starten</translation>
    </message>
    <message>
        <source>Would you like to begin file recovery? This process is time consuming.</source>
        <comment>Recovery</comment>
        <translation>Möchten Sie die Reparatur der Dateien starten? Dieser Vorgang dauert einige Zeit.</translation>
    </message>
    <message>
        <source>Unable to connect with the patch server, please try again later. (Error #1021)</source>
        <translation>Keine Verbindung zum Patch-Server möglich. Bitte versuchen Sie es später erneut. (Fehler #1021)</translation>
    </message>
    <message>
        <source>Invalid version string received from the patch server, please try again later. (Error #1021)</source>
        <translation>Der Patch-Server hat eine ungültige Versionsangabe gesendet. Bitte versuchen Sie es später erneut. (Fehler #1021)</translation>
    </message>
    <message>
        <source>Update Required</source>
        <translation>Update erforderlich</translation>
    </message>
    <message>
        <source>VeskPatch needs updating. Update now?</source>
        <translation>Der Vesk-Patcher muss aktualisiert werden. Jetzt aktualisieren?</translation>
    </message>
    <message>
        <source>Self Update Failed</source>
        <translation>Selbstaktualisierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>VeskPatch updater &apos;%1&apos; has failed to launch</source>
        <translation>Das Aktualisierungsprogramm „%1“ des Vesk-Patchers konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>https://www.vesk.example/support/</source>
        <translation>https://www.vesk.example/support/</translation>
    </message>
    <message>
        <source>https://www.vesk.example/account/</source>
        <translation>https://www.vesk.example/account/</translation>
    </message>
    <message>
        <source>name@example.com</source>
        <translation>name@example.com</translation>
    </message>
    <message>
        <source>The game folder %1 cannot be written with your account, and %2, the program that patches it with administrator rights, is not installed. Install %2 or make the folder writable for your account, then try again. (Error #1024)</source>
        <translation>Ihr Benutzerkonto hat keine Schreibrechte für den Spielordner %1, und %2, das Programm, das ihn mit Administratorrechten aktualisiert, ist nicht installiert. Installieren Sie %2 oder geben Sie Ihrem Konto Schreibrechte für den Ordner und versuchen Sie es dann erneut. (Fehler #1024)</translation>
    </message>
    <message>
        <source>Could not make a secure connection to the authentication server: its certificate was not accepted. Please check your computer&apos;s date and time, then try again. (Error #2016)</source>
        <comment>Authentication</comment>
        <translation>Es konnte keine sichere Verbindung zum Authentifizierungsserver hergestellt werden: Sein Zertifikat wurde nicht anerkannt. Bitte überprüfen Sie Datum und Uhrzeit Ihres Computers und versuchen Sie es dann erneut. (Fehler #2016)</translation>
    </message>
    <message>
        <source>Could not make a secure connection to the authentication server. Please check your network and your computer&apos;s date and time, then try again. (Error #2016)</source>
        <comment>Authentication</comment>
        <translation>Es konnte keine sichere Verbindung zum Authentifizierungsserver hergestellt werden. Bitte überprüfen Sie Ihr Netzwerk sowie Datum und Uhrzeit Ihres Computers und versuchen Sie es dann erneut. (Fehler #2016)</translation>
    </message>
</context>
<context>
    <name>ZEL::VeskSettings</name>
    <message>
        <source>VESK - Patcher</source>
        <translation>VESK - Patcher</translation>
    </message>
    <message>
        <source>North America</source>
        <comment>Region Select ComboItem</comment>
        <translation>Nordamerika</translation>
    </message>
    <message>
        <source>Europe</source>
        <comment>Region Select ComboItem</comment>
        <translation>Europa</translation>
    </message>
    <message>
        <source>Russia</source>
        <comment>Region Select ComboItem</comment>
        <translation>Russland</translation>
    </message>
    <message>
        <source>Korea</source>
        <comment>Region Select ComboItem</comment>
        <translation>Korea</translation>
    </message>
    <message>
        <source>China</source>
        <comment>Region Select ComboItem</comment>
        <translation>China</translation>
    </message>
    <message>
        <source>Taiwan</source>
        <comment>Region Select ComboItem</comment>
        <translation>Taiwan</translation>
    </message>
</context>
<context>
    <name>settingsuiClass</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>SETTINGS</source>
        <translation>EINSTELLUNGEN</translation>
    </message>
    <message>
        <source>Region:</source>
        <translation>Region:</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>Audio Language:</source>
        <translation>Audiosprache:</translation>
    </message>
    <message>
        <source>Window Mode:</source>
        <translation>Fenstermodus:</translation>
    </message>
    <message>
        <source>Peer-to-peer:</source>
        <translation>Peer-to-Peer:</translation>
    </message>
    <message>
        <source>Use peer-to-peer downloads</source>
        <translation>P2P-Downloads nutzen</translation>
    </message>
    <message>
        <source>Use direct downloads only</source>
        <translation>Nur direkte Downloads</translation>
    </message>
    <message>
        <source>Streaming Mode:</source>
        <translation>Streaming-Modus:</translation>
    </message>
    <message>
        <source>Download Speed:</source>
        <translation>Download-Geschwindigkeit:</translation>
    </message>
    <message>
        <source>Expansion Pack:</source>
        <translation>Erweiterung:</translation>
    </message>
    <message>
        <source>Vesk Settings:</source>
        <translation>Vesk-Einstellungen:</translation>
    </message>
    <message>
        <source>RESET ALL</source>
        <translation>ALLES ZURÜCKSETZEN</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>ZURÜCK</translation>
    </message>
    <message>
        <source>SAVE</source>
        <translation>SPEICHERN</translation>
    </message>
</context>
<context>
    <name>veskpatchuiClass</name>
    <message>
        <source>VESK - Patcher</source>
        <translation>VESK - Patcher</translation>
    </message>
    <message>
        <source>LOGIN</source>
        <translation>ANMELDEN</translation>
    </message>
    <message>
        <source>SETTINGS</source>
        <translation>EINSTELLUNGEN</translation>
    </message>
    <message>
        <source>bigButtonBackground</source>
        <translation>bigButtonBackground</translation>
    </message>
    <message>
        <source>about:blank</source>
        <translation>about:blank</translation>
    </message>
    <message>
        <source>Have an account?</source>
        <translation>Schon ein Konto?</translation>
    </message>
    <message>
        <source>Switch to Guest?</source>
        <translation>Als Gast spielen?</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://www.vesk.example/en/authenticator&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;What&apos;s This?&lt;/span&gt;&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://www.vesk.example/en/authenticator&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;Was ist das?&lt;/span&gt;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Authenticator Code:</source>
        <translation>Authentifizierungscode:</translation>
    </message>
    <message>
        <source>Email Address:</source>
        <translation>E-Mail-Adresse:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>No Credentials Required</source>
        <translation>Keine Anmeldedaten erforderlich</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://account.vesk.example/account/forgot-password!input.action&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;Help?&lt;/span&gt;&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://account.vesk.example/account/forgot-password!input.action&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;Hilfe?&lt;/span&gt;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;You’re just a few steps away from building your perfect character and entering a massive world of dynamic battle!&lt;/p&gt;&lt;ol&gt;&lt;li&gt;Click &lt;b&gt;Play as Guest&lt;/b&gt; (new users)&lt;br&gt;or &lt;b&gt;Have an Account&lt;/b&gt; (current players)&lt;/li&gt;&lt;li&gt;Click the &lt;b&gt;Update&lt;/b&gt; button to begin downloading.&lt;/li&gt;&lt;li&gt;Click the &lt;b&gt;Play&lt;/b&gt; button when it appears.&lt;br&gt;The game continues to download while you play.&lt;/li&gt;&lt;/ol&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Nur noch wenige Schritte, dann erschaffen Sie Ihren perfekten Charakter und tauchen in eine riesige Welt voller dynamischer Kämpfe ein!&lt;/p&gt;&lt;ol&gt;&lt;li&gt;Klicken Sie auf &lt;b&gt;Als Gast spielen&lt;/b&gt; (neue Spieler)&lt;br&gt;oder &lt;b&gt;Schon ein Konto?&lt;/b&gt; (bisherige Spieler)&lt;/li&gt;&lt;li&gt;Klicken Sie auf &lt;b&gt;Aktualisieren&lt;/b&gt;, um den Download zu starten.&lt;/li&gt;&lt;li&gt;Klicken Sie auf &lt;b&gt;Spielen&lt;/b&gt;, sobald die Schaltfläche erscheint.&lt;br&gt;Das Spiel wird weiter heruntergeladen, während Sie spielen.&lt;/li&gt;&lt;/ol&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;I have read and agree to Morva&apos;s &lt;a href=&quot;https://www.morvastudios.example/en/legal/terms-of-use.php&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;Terms of Use&lt;/span&gt;&lt;/a&gt; and &lt;a href=&quot;https://www.morvastudios.example/en/legal/privacy-policy.php&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;Privacy Policy&lt;/span&gt;&lt;/a&gt;, and consent to Morva&apos;s ability to monitor its communication features.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Ich habe die &lt;a href=&quot;https://www.morvastudios.example/en/legal/terms-of-use.php&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;Nutzungsbedingungen&lt;/span&gt;&lt;/a&gt; und die &lt;a href=&quot;https://www.morvastudios.example/en/legal/privacy-policy.php&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;Datenschutzrichtlinie&lt;/span&gt;&lt;/a&gt; von Morva gelesen und stimme ihnen zu. Ich bin damit einverstanden, dass Morva seine Kommunikationsfunktionen überwachen kann.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>RECOVER</source>
        <translation>REPARIEREN</translation>
    </message>
    <message>
        <source>This is some long text</source>
        <translation>Dies ist ein längerer Text</translation>
    </message>
    <message>
        <source>&lt;p&gt;VESKconnect - Connect with friends in your favorite social networks through Vesk!&lt;/p&gt;
</source>
        <translation>&lt;p&gt;VESKconnect - Bleiben Sie über Vesk mit Ihren Freunden in Ihren liebsten sozialen Netzwerken in Kontakt!&lt;/p&gt;
</translation>
    </message>
    <message>
        <source>Enable P2P</source>
        <translation>P2P aktivieren</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://www.vesk.example&quot;&gt;&lt;span style=&quot;color:#ffffff; font-size:10pt;&quot;&gt;Help?&lt;/span&gt;&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://www.vesk.example&quot;&gt;&lt;span style=&quot;color:#ffffff; font-size:10pt;&quot;&gt;Hilfe?&lt;/span&gt;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>v 1.0.0.1</source>
        <translation>v 1.0.0.1</translation>
    </message>
    <message>
        <source>VESKCONNECT</source>
        <translation>VESKCONNECT</translation>
    </message>
    <message>
        <source>SUPPORT</source>
        <translation>SUPPORT</translation>
    </message>
    <message>
        <source>ACCOUNT</source>
        <translation>KONTO</translation>
    </message>
</context>
</TS>
