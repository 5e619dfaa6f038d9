<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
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
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;Flareserif821 BT&apos;; font-size:9pt;&quot;&gt;Le Vesk Patcher utilise Akamai NetSession Interface, qui peut utiliser une part limitée de votre bande passante montante et des ressources de votre PC pour vous connecter à un réseau de pairs et améliorer la vitesse et la fiabilité des contenus Internet. NetSession Interface est une technologie réseau sécurisée, côté client, qui fonctionne avec d&apos;autres NetSession Interfaces et avec les serveurs périphériques d&apos;Akamai. Elle agit comme un service réseau et n&apos;utilise qu&apos;une part limitée des ressources de votre ordinateur. Pour en savoir plus sur Akamai NetSession Interface, rendez-vous ici&#xa0;: &lt;a href=&quot;https://www.akamai.com/client&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;https://www.akamai.com/client&lt;/span&gt;&lt;/a&gt;.&lt;/span&gt;&lt;/p&gt;
&lt;p style=&quot;-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px; font-family:&apos;Flareserif821 BT&apos;; font-size:9pt;&quot;&gt;&lt;br /&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;Flareserif821 BT&apos;; font-size:9pt;&quot;&gt;En cliquant sur &amp;quot;Accepter&amp;quot;, vous acceptez le &lt;a href=&quot;https://www.akamai.com/client&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;contrat de licence d&apos;Akamai&lt;/span&gt;&lt;/a&gt;.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Accepter</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Refuser</translation>
    </message>
</context>
<context>
    <name>DownloadProgress</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>LAUNCH</source>
        <translation>LANCER</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>RETOUR</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>TURTLE</source>
        <translation>LENT</translation>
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
        <translation>Vitesse</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>Temps restant</translation>
    </message>
    <message>
        <source>UPDATE</source>
        <translation>METTRE À JOUR</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ANNULER</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Vesk Patcher Running</source>
        <comment>Error</comment>
        <translation>Vesk Patcher déjà en cours d&apos;exécution</translation>
    </message>
    <message>
        <source>Another user is currently running an instance of the Vesk Patcher from this installation directory. Only one instance of the patcher can be running at a time.</source>
        <comment>VeskPatcher</comment>
        <translation>Un autre utilisateur exécute déjà le Vesk Patcher depuis ce dossier d&apos;installation. Une seule instance du patcher peut être exécutée à la fois.</translation>
    </message>
    <message>
        <source>Vesk Patcher Still Running</source>
        <comment>Error</comment>
        <translation>Vesk Patcher toujours en cours d&apos;exécution</translation>
    </message>
    <message>
        <source>An instance of the Vesk Patcher still appears to be running. You may experience difficulties patching.</source>
        <comment>VeskPatcher</comment>
        <translation>Une instance du Vesk Patcher semble encore être en cours d&apos;exécution. La mise à jour risque de rencontrer des difficultés.</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <comment>Download Progress</comment>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>%1KB</source>
        <comment>FileSize</comment>
        <translation>%1&#xa0;Ko</translation>
    </message>
    <message>
        <source>%1MB</source>
        <comment>FileSize</comment>
        <translation>%1&#xa0;Mo</translation>
    </message>
    <message>
        <source>%1GB</source>
        <comment>FileSize</comment>
        <translation>%1&#xa0;Go</translation>
    </message>
    <message>
        <source>%1KB/s</source>
        <comment>TransferRate</comment>
        <translation>%1&#xa0;Ko/s</translation>
    </message>
    <message>
        <source>%1MB/s</source>
        <comment>TransferRate</comment>
        <translation>%1&#xa0;Mo/s</translation>
    </message>
    <message>
        <source>%1GB/s</source>
        <comment>TransferRate</comment>
        <translation>%1&#xa0;Go/s</translation>
    </message>
    <message>
        <source>Calculating time remaining</source>
        <translation>Calcul du temps restant</translation>
    </message>
    <message>
        <source>Less than 15 seconds remaining</source>
        <translation>Moins de 15&#xa0;secondes</translation>
    </message>
    <message>
        <source>Less than a minute remaining</source>
        <translation>Moins d&apos;une minute</translation>
    </message>
    <message>
        <source>%1 minutes remaining</source>
        <translation>%1&#xa0;minutes restantes</translation>
    </message>
    <message>
        <source>About an hour remaining</source>
        <translation>Environ une heure</translation>
    </message>
    <message>
        <source>%1 hours remaining</source>
        <translation>%1&#xa0;heures restantes</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>En attente</translation>
    </message>
    <message>
        <source>Checking Local Files</source>
        <translation>Vérification des fichiers</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Téléchargement</translation>
    </message>
    <message>
        <source>Verifying</source>
        <translation>Vérification</translation>
    </message>
    <message>
        <source>Decompressing</source>
        <translation>Décompression</translation>
    </message>
    <message>
        <source>Applying</source>
        <translation>Application</translation>
    </message>
    <message>
        <source>Converting to Streaming Client</source>
        <translation>Conversion vers le client de streaming</translation>
    </message>
    <message>
        <source>Completing Installation</source>
        <translation>Finalisation de l&apos;installation</translation>
    </message>
    <message>
        <source>Installing Akamai NetSession Interface</source>
        <translation>Installation d&apos;Akamai NetSession Interface</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Réussite</translation>
    </message>
    <message>
        <source>No Patch Needed</source>
        <translation>Aucune mise à jour nécessaire</translation>
    </message>
    <message>
        <source>Low Disk Space</source>
        <translation>Espace disque insuffisant</translation>
    </message>
    <message>
        <source>Full Recovery</source>
        <translation>Réparation complète</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Annulé</translation>
    </message>
    <message>
        <source>Failure</source>
        <translation>Échec</translation>
    </message>
</context>
<context>
    <name>RegionSelectDialog</name>
    <message>
        <source>Select Region</source>
        <translation>Choisir la région</translation>
    </message>
    <message>
        <source>Please select the region you wish to play in. Note this can be changed in the settings dialog.</source>
        <translation>Veuillez choisir la région dans laquelle vous voulez jouer. Vous pourrez la changer dans les paramètres.</translation>
    </message>
</context>
<context>
    <name>SettingsUI</name>
    <message>
        <source>Change Language?</source>
        <translation>Changer de langue&#xa0;?</translation>
    </message>
    <message>
        <source>Reset Settings?</source>
        <translation>Réinitialiser les paramètres&#xa0;?</translation>
    </message>
    <message>
        <source>Are you sure you would like to reset all of your settings?</source>
        <translation>Voulez-vous vraiment réinitialiser tous vos paramètres&#xa0;?</translation>
    </message>
    <message>
        <source>Apply Changes?</source>
        <translation>Appliquer les modifications&#xa0;?</translation>
    </message>
    <message>
        <source>You&apos;ve made changes to the settings without saving. Would you like to apply these settings?</source>
        <translation>Vous avez modifié les paramètres sans les enregistrer. Voulez-vous appliquer ces paramètres&#xa0;?</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Anglais</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Allemand</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Par défaut</translation>
    </message>
    <message>
        <source>Fullscreen</source>
        <comment>Window Select ComboItem</comment>
        <translation>Plein écran</translation>
    </message>
    <message>
        <source>Windowed</source>
        <comment>Window Select ComboItem</comment>
        <translation>Fenêtré</translation>
    </message>
    <message>
        <source>Are you sure you want to change languages?</source>
        <translation>Voulez-vous vraiment changer de langue&#xa0;?</translation>
    </message>
</context>
<context>
    <name>SocialMedia</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>VESKCONNECT</source>
        <translation>VESKCONNECT</translation>
    </message>
    <message>
        <source>&lt;font color=&quot;white&quot;&gt;STATUS:  NOT SIGNED IN&lt;/font&gt;</source>
        <translation>&lt;font color=&quot;white&quot;&gt;STATUT&#xa0;:  NON CONNECTÉ&lt;/font&gt;</translation>
    </message>
    <message>
        <source>Keep me signed in</source>
        <translation>Rester connecté</translation>
    </message>
    <message>
        <source>SIGN IN</source>
        <translation>CONNEXION</translation>
    </message>
    <message>
        <source>bigButtonBackground</source>
        <translation>bigButtonBackground</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>RETOUR</translation>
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
        <translation>Cliquez ici pour la télécharger</translation>
    </message>
    <message>
        <source>Do you wish to continue?</source>
        <translation>Voulez-vous continuer&#xa0;?</translation>
    </message>
    <message>
        <source>Missing Software!</source>
        <comment>Software Checker</comment>
        <translation>Logiciel manquant&#xa0;!</translation>
    </message>
    <message>
        <source>Download Failed</source>
        <comment>Download</comment>
        <translation>Échec du téléchargement</translation>
    </message>
    <message>
        <source>Setup Failed</source>
        <comment>Download</comment>
        <translation>Échec de l&apos;installation</translation>
    </message>
    <message>
        <source>Graphics runtime missing!</source>
        <comment>Software Checker</comment>
        <translation>Environnement graphique manquant&#xa0;!</translation>
    </message>
    <message>
        <source>The graphics libraries the game needs could not be loaded. The graphics runtime setup will now be downloaded and run.</source>
        <comment>Software Checker</comment>
        <translation>Les bibliothèques graphiques nécessaires au jeu n&apos;ont pas pu être chargées. Le logiciel d&apos;installation de l&apos;environnement graphique va maintenant être téléchargé et exécuté.</translation>
    </message>
    <message>
        <source>The graphics runtime setup failed to install
</source>
        <translation>L&apos;environnement graphique n&apos;a pas pu être installé
</translation>
    </message>
    <message>
        <source>The system&apos;s C++ runtime (libstdc++) was not found &lt;br&gt; </source>
        <translation>La bibliothèque d&apos;exécution C++ du système (libstdc++) est introuvable &lt;br&gt; </translation>
    </message>
    <message>
        <source>Unable to download the graphics runtime setup. (Error #4001)</source>
        <translation>Impossible de télécharger le logiciel d&apos;installation de l&apos;environnement graphique. (Erreur #4001)</translation>
    </message>
    <message>
        <source>The graphics runtime setup failed to start. (Error #4002)</source>
        <translation>Le logiciel d&apos;installation de l&apos;environnement graphique n&apos;a pas pu démarrer. (Erreur #4002)</translation>
    </message>
</context>
<context>
    <name>StreamingProgress</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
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
        <translation>RETOUR</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ANNULER</translation>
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
        <translation>Vitesse</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>Temps restant</translation>
    </message>
    <message>
        <source>PLAY</source>
        <translation>JOUER</translation>
    </message>
    <message>
        <source>UPDATE</source>
        <translation>METTRE À JOUR</translation>
    </message>
    <message>
        <source>PLAYABLE</source>
        <translation>JOUABLE</translation>
    </message>
    <message>
        <source>STARTUP</source>
        <translation>DÉMARRAGE</translation>
    </message>
</context>
<context>
    <name>VeskTooltip</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
</context>
<context>
    <name>ZEL::DownloadProgressUI</name>
    <message>
        <source>UPDATE</source>
        <comment>Play Button</comment>
        <translation>METTRE À JOUR</translation>
    </message>
    <message>
        <source>PLAY</source>
        <comment>Play Button</comment>
        <translation>JOUER</translation>
    </message>
</context>
<context>
    <name>ZEL::GameAuthMorva</name>
    <message>
        <source>Authentication</source>
        <translation>Authentification</translation>
    </message>
    <message>
        <source>Failed to login as a guest account. Please wait a few minutes and try again.</source>
        <translation>La connexion en tant qu&apos;invité a échoué. Veuillez patienter quelques minutes, puis réessayer.</translation>
    </message>
</context>
<context>
    <name>ZEL::SocialMedia</name>
    <message>
        <source>&lt;font color=&quot;white&quot;&gt;SIGNED IN AS&lt;/font&gt; &lt;font color=&quot;#21e500&quot;&gt;%1&lt;/font&gt;</source>
        <translation>&lt;font color=&quot;white&quot;&gt;CONNECTÉ SOUS&lt;/font&gt; &lt;font color=&quot;#21e500&quot;&gt;%1&lt;/font&gt;</translation>
    </message>
    <message>
        <source>SIGN OUT</source>
        <translation>DÉCONNEXION</translation>
    </message>
    <message>
        <source>STATUS: &lt;font color=&quot;white&quot;&gt;NOT SIGNED IN&lt;/font&gt;</source>
        <translation>STATUT&#xa0;: &lt;font color=&quot;white&quot;&gt;NON CONNECTÉ&lt;/font&gt;</translation>
    </message>
    <message>
        <source>SIGN IN</source>
        <translation>CONNEXION</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ANNULER</translation>
    </message>
    <message>
        <source>Login Failed</source>
        <translation>Échec de la connexion</translation>
    </message>
    <message>
        <source>Your login request could not be completed at this time. Please try again later. (Error #2030)</source>
        <translation>Votre demande de connexion n&apos;a pas pu aboutir pour le moment. Veuillez réessayer plus tard. (Erreur #2030)</translation>
    </message>
    <message>
        <source>There was an error logging in to Facebook. (Error #2031:%1)</source>
        <translation>Une erreur est survenue lors de la connexion à Facebook. (Erreur #2031:%1)</translation>
    </message>
    <message>
        <source>There was an error logging in to Facebook. (Error #2032)</source>
        <translation>Une erreur est survenue lors de la connexion à Facebook. (Erreur #2032)</translation>
    </message>
    <message>
        <source>There was an error logging in to Twitter. (Error #2033)</source>
        <translation>Une erreur est survenue lors de la connexion à Twitter. (Erreur #2033)</translation>
    </message>
    <message>
        <source>There was an error logging in to Tumblr. (Error #2040)</source>
        <translation>Une erreur est survenue lors de la connexion à Tumblr. (Erreur #2040)</translation>
    </message>
    <message>
        <source>There was an error logging in to Twitter. (Error #2034)</source>
        <translation>Une erreur est survenue lors de la connexion à Twitter. (Erreur #2034)</translation>
    </message>
    <message>
        <source>There was an error logging in to Twitter. (Error #2035)</source>
        <translation>Une erreur est survenue lors de la connexion à Twitter. (Erreur #2035)</translation>
    </message>
    <message>
        <source>There was an error logging in to Tumblr. (Error #2041)</source>
        <translation>Une erreur est survenue lors de la connexion à Tumblr. (Erreur #2041)</translation>
    </message>
    <message>
        <source>There was an error logging in to Tumblr. (Error #2042)</source>
        <translation>Une erreur est survenue lors de la connexion à Tumblr. (Erreur #2042)</translation>
    </message>
    <message>
        <source>There was an error logging in to Tumblr. (Error #2043)</source>
        <translation>Une erreur est survenue lors de la connexion à Tumblr. (Erreur #2043)</translation>
    </message>
    <message>
        <source>There was an error logging in to YouTube. (Error #2036:%1)</source>
        <translation>Une erreur est survenue lors de la connexion à YouTube. (Erreur #2036:%1)</translation>
    </message>
    <message>
        <source>There was an error logging in to YouTube. (Error #2038)</source>
        <translation>Une erreur est survenue lors de la connexion à YouTube. (Erreur #2038)</translation>
    </message>
    <message>
        <source>There was an error logging in to YouTube. (Error #2039)</source>
        <translation>Une erreur est survenue lors de la connexion à YouTube. (Erreur #2039)</translation>
    </message>
    <message>
        <source>You have been signed out from all social networks because your stored credentials were not valid. Please log in from the &lt;b&gt;VESKconnect&lt;/b&gt; screen again.</source>
        <translation>Vous avez été déconnecté de tous les réseaux sociaux, car vos identifiants enregistrés n&apos;étaient pas valides. Veuillez vous reconnecter depuis l&apos;écran &lt;b&gt;VESKconnect&lt;/b&gt;.</translation>
    </message>
    <message>
        <source>Some of your saved social network logins have expired. Please log in from the &lt;b&gt;VESKconnect&lt;/b&gt; screen again.</source>
        <translation>Certaines de vos connexions enregistrées aux réseaux sociaux ont expiré. Veuillez vous reconnecter depuis l&apos;écran &lt;b&gt;VESKconnect&lt;/b&gt;.</translation>
    </message>
    <message>
        <source>Signing in with %1 is not set up for this launcher.</source>
        <translation>La connexion via %1 n&apos;est pas configurée pour ce lanceur.</translation>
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
        <translation>METTRE À JOUR</translation>
    </message>
    <message>
        <source>PLAY</source>
        <translation>JOUER</translation>
    </message>
    <message>
        <source>Extracting</source>
        <translation>Extraction</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>En pause</translation>
    </message>
    <message>
        <source>Throttled</source>
        <translation>Bridé</translation>
    </message>
    <message>
        <source>The game is now downloading. Once the bar gets to the &lt;b&gt;&lt;font color=&apos;#B1E988&apos;&gt;PLAYABLE&lt;/font&gt;&lt;/b&gt; phase you will be able to launch the game without having to wait for all the data to be downloaded.</source>
        <translation>Le jeu est en cours de téléchargement. Dès que la barre atteint la phase &lt;b&gt;&lt;font color=&apos;#B1E988&apos;&gt;JOUABLE&lt;/font&gt;&lt;/b&gt;, vous pourrez lancer le jeu sans attendre la fin du téléchargement de toutes les données.</translation>
    </message>
    <message>
        <source>You can now launch the game and data will be downloaded while you play. While playing, look for the download indicator at the top of the screen:&lt;br/&gt;&lt;br/&gt;&lt;img src=&apos;:/veskpatchui/Resources/cycle_yellow.png&apos;/&gt; A yellow icon means the game is downloading things around you, so you should expect nearby monsters and players to load more slowly.&lt;br/&gt;&lt;img src=&apos;:/veskpatchui/Resources/cycle_green.png&apos;/&gt; A green icon means everything around you is loaded and you should experience smoother gameplay.&lt;br/&gt;&lt;br/&gt;%1If at any time during gameplay you&apos;re not happy with your experience you can exit the game and wait here for the download to finish. Once the download is complete your game experience will be normal.</source>
        <translation>Vous pouvez maintenant lancer le jeu&#xa0;: les données seront téléchargées pendant que vous jouez. En jeu, surveillez l&apos;indicateur de téléchargement en haut de l&apos;écran&#xa0;:&lt;br/&gt;&lt;br/&gt;&lt;img src=&apos;:/veskpatchui/Resources/cycle_yellow.png&apos;/&gt; Une icône jaune signifie que le jeu télécharge des éléments autour de vous&#xa0;: les monstres et les joueurs à proximité peuvent apparaître plus lentement.&lt;br/&gt;&lt;img src=&apos;:/veskpatchui/Resources/cycle_green.png&apos;/&gt; Une icône verte signifie que tout ce qui vous entoure est chargé et que le jeu devrait être plus fluide.&lt;br/&gt;&lt;br/&gt;%1Si, à un moment donné, votre expérience de jeu ne vous satisfait pas, vous pouvez quitter le jeu et attendre ici la fin du téléchargement. Une fois celui-ci terminé, le jeu fonctionnera normalement.</translation>
    </message>
    <message>
        <source>For best results, an Internet connection of at least 5 Mbps is necessary. </source>
        <translation>Pour un résultat optimal, une connexion Internet d&apos;au moins 5&#xa0;Mbit/s est nécessaire. </translation>
    </message>
    <message>
        <source>RESUME</source>
        <translation>REPRENDRE</translation>
    </message>
</context>
<context>
    <name>ZEL::VeskPatchUI</name>
    <message>
        <source>Failed to find area</source>
        <translation>Zone introuvable</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Erreur&#xa0;!</translation>
    </message>
    <message>
        <source>(optional)</source>
        <comment>Second Factor Placeholder Text</comment>
        <translation>(facultatif)</translation>
    </message>
    <message>
        <source>Failed to start Vantel launcher</source>
        <translation>Impossible de lancer le lanceur Vantel</translation>
    </message>
    <message>
        <source>PLAY AS GUEST</source>
        <comment>Play Button</comment>
        <translation>JOUER EN INVITÉ</translation>
    </message>
    <message>
        <source>PLAY</source>
        <comment>Play Button</comment>
        <translation>JOUER</translation>
    </message>
    <message>
        <source>VESK P2P</source>
        <translation>VESK P2P</translation>
    </message>
    <message>
        <source>The VESK patcher supports using peer-to-peer connections to improve download speeds. Would you like to enable P2P?</source>
        <translation>Le Vesk Patcher peut utiliser des connexions pair à pair pour accélérer les téléchargements. Voulez-vous activer le P2P&#xa0;?</translation>
    </message>
    <message>
        <source>Yes, use P2P</source>
        <translation>Oui, utiliser le P2P</translation>
    </message>
    <message>
        <source>No, don&apos;t use P2P</source>
        <translation>Non, pas de P2P</translation>
    </message>
    <message>
        <source>Low Disk Space</source>
        <comment>Error</comment>
        <translation>Espace disque insuffisant</translation>
    </message>
    <message>
        <source>Patching requires %1GB of disk space. You only have %2GB. (Error #1017)</source>
        <comment>Error</comment>
        <translation>La mise à jour nécessite %1&#xa0;Go d&apos;espace disque. Vous ne disposez que de %2&#xa0;Go. (Erreur #1017)</translation>
    </message>
    <message>
        <source>Update List Failed</source>
        <comment>Patch Result</comment>
        <translation>Liste des mises à jour indisponible</translation>
    </message>
    <message>
        <source>Could not connect to update server. Please check your network settings. (Error #1013).</source>
        <comment>Patch Result</comment>
        <translation>Impossible de se connecter au serveur de mise à jour. Veuillez vérifier vos paramètres réseau. (Erreur #1013).</translation>
    </message>
    <message>
        <source>Cannot connect to update server. Please try again in a few minutes. (Error #1014).</source>
        <comment>Patch Result</comment>
        <translation>Impossible de joindre le serveur de mise à jour. Veuillez réessayer dans quelques minutes. (Erreur #1014).</translation>
    </message>
    <message>
        <source>Cannot download the update list at this time. Please try again in a few minutes. (Error #1015).</source>
        <comment>Patch Result</comment>
        <translation>Impossible de télécharger la liste des mises à jour pour le moment. Veuillez réessayer dans quelques minutes. (Erreur #1015).</translation>
    </message>
    <message>
        <source>Version Download Failed</source>
        <translation>Échec du téléchargement de la version</translation>
    </message>
    <message>
        <source>Cannot update to the current version at this time. Please try again in a few minutes. (Error #1016)</source>
        <translation>Impossible de passer à la version actuelle pour le moment. Veuillez réessayer dans quelques minutes. (Erreur #1016)</translation>
    </message>
    <message>
        <source>Unable to patch data!</source>
        <translation>Impossible de mettre à jour les données&#xa0;!</translation>
    </message>
    <message>
        <source>Please close the client before patching!</source>
        <translation>Veuillez fermer le jeu avant la mise à jour&#xa0;!</translation>
    </message>
    <message>
        <source>If you cancel the patch the game will not be able to download any additional data and will have to exit. Are you sure you want to cancel?</source>
        <translation>Si vous annulez la mise à jour, le jeu ne pourra plus télécharger de données et devra se fermer. Voulez-vous vraiment annuler&#xa0;?</translation>
    </message>
    <message>
        <source>Patching in progress. Would you like to cancel?</source>
        <translation>Mise à jour en cours. Voulez-vous l&apos;annuler&#xa0;?</translation>
    </message>
    <message>
        <source>Cancel patch</source>
        <comment>Patch</comment>
        <translation>Annuler la mise à jour</translation>
    </message>
    <message>
        <source>Authentication expired</source>
        <comment>Authentication</comment>
        <translation>Authentification expirée</translation>
    </message>
    <message>
        <source>Your login session has expired. Please log-in again to continue. (Error #2019)</source>
        <comment>Authentication</comment>
        <translation>Votre session a expiré. Veuillez vous reconnecter pour continuer. (Erreur #2019)</translation>
    </message>
    <message>
        <source>Launch Failed</source>
        <translation>Échec du lancement</translation>
    </message>
    <message>
        <source>VESK has failed to launch. (Error #1019)</source>
        <translation>VESK n&apos;a pas pu être lancé. (Erreur #1019)</translation>
    </message>
    <message>
        <source>VESK has failed to launch. (Error #1020)</source>
        <translation>VESK n&apos;a pas pu être lancé. (Erreur #1020)</translation>
    </message>
    <message>
        <source>VESK has failed to launch. (Error #1036:%1)</source>
        <translation>VESK n&apos;a pas pu être lancé. (Erreur #1036:%1)</translation>
    </message>
    <message>
        <source>VESK has failed to launch. (Error #1037:%1)</source>
        <translation>VESK n&apos;a pas pu être lancé. (Erreur #1037:%1)</translation>
    </message>
    <message>
        <source>Patch Failed</source>
        <translation>Échec de la mise à jour</translation>
    </message>
    <message>
        <source>You don&apos;t have the necessary permissions to patch. Please restart the patcher with administrator privileges. (Error #%1)</source>
        <translation>Vous n&apos;avez pas les autorisations nécessaires pour effectuer la mise à jour. Veuillez redémarrer le patcher avec les droits d&apos;administrateur. (Erreur #%1)</translation>
    </message>
    <message>
        <source>Patch Complete</source>
        <translation>Mise à jour terminée</translation>
    </message>
    <message>
        <source>Patch Successful.</source>
        <translation>Mise à jour réussie.</translation>
    </message>
    <message>
        <source>No Patch Needed</source>
        <translation>Aucune mise à jour nécessaire</translation>
    </message>
    <message>
        <source>Already up to date.</source>
        <translation>Déjà à jour.</translation>
    </message>
    <message>
        <source>Patching has failed. (Error #1001)
Last Message: %1</source>
        <translation>La mise à jour a échoué. (Erreur #1001)
Dernier message&#xa0;: %1</translation>
    </message>
    <message>
        <source>Cannot download the update list at this time. Please try again in a few minutes. (Error #1002)</source>
        <translation>Impossible de télécharger la liste des mises à jour pour le moment. Veuillez réessayer dans quelques minutes. (Erreur #1002)</translation>
    </message>
    <message>
        <source>Downloading failed. (Error #1003)</source>
        <translation>Le téléchargement a échoué. (Erreur #1003)</translation>
    </message>
    <message>
        <source>Downloaded files are corrupted. (Error #1004)
Last Message: %1</source>
        <translation>Les fichiers téléchargés sont endommagés. (Erreur #1004)
Dernier message&#xa0;: %1</translation>
    </message>
    <message>
        <source>Unable to apply patch. (Error #1005)
Last Message: %1</source>
        <translation>Impossible d&apos;appliquer la mise à jour. (Erreur #1005)
Dernier message&#xa0;: %1</translation>
    </message>
    <message>
        <source>Failed to download remote manifest. (Error #1006)</source>
        <translation>Impossible de télécharger le manifeste du serveur. (Erreur #1006)</translation>
    </message>
    <message>
        <source>New version doesn&apos;t match expected result. (Error #1007)</source>
        <translation>La nouvelle version ne correspond pas au résultat attendu. (Erreur #1007)</translation>
    </message>
    <message>
        <source>Failed to move existing files. (Error #1008)</source>
        <translation>Impossible de déplacer les fichiers existants. (Erreur #1008)</translation>
    </message>
    <message>
        <source>Could not connect to update server. Please check your network settings. (Error #1009)</source>
        <translation>Impossible de se connecter au serveur de mise à jour. Veuillez vérifier vos paramètres réseau. (Erreur #1009)</translation>
    </message>
    <message>
        <source>Cannot connect to update server. Please try again in a few minutes. (Error #1010)</source>
        <translation>Impossible de joindre le serveur de mise à jour. Veuillez réessayer dans quelques minutes. (Erreur #1010)</translation>
    </message>
    <message>
        <source>Cannot download the update files at this time. Please try again in a few minutes. (Error #1011)</source>
        <translation>Impossible de télécharger les fichiers de mise à jour pour le moment. Veuillez réessayer dans quelques minutes. (Erreur #1011)</translation>
    </message>
    <message>
        <source>Recovery Failed</source>
        <translation>Échec de la réparation</translation>
    </message>
    <message>
        <source>Cannot recover at this time. Please try again in a few minutes. (Error #1012)</source>
        <translation>Réparation impossible pour le moment. Veuillez réessayer dans quelques minutes. (Erreur #1012)</translation>
    </message>
    <message>
        <source>Can&apos;t create local folders for patching. Please re-run with Administrator privileges. (Error #1027)</source>
        <translation>Impossible de créer les dossiers locaux de la mise à jour. Veuillez relancer le patcher avec les droits d&apos;administrateur. (Erreur #1027)</translation>
    </message>
    <message>
        <source>Unable to determine list of files to download. Please try again in a few minutes. (Error #1028)</source>
        <translation>Impossible de déterminer la liste des fichiers à télécharger. Veuillez réessayer dans quelques minutes. (Erreur #1028)</translation>
    </message>
    <message>
        <source>Unable to determine the current version. Please try again in a few minutes. (Error #1029)</source>
        <translation>Impossible de déterminer la version actuelle. Veuillez réessayer dans quelques minutes. (Erreur #1029)</translation>
    </message>
    <message>
        <source>Verification of patch results failed. Please try again later. (Error #1030)</source>
        <translation>La vérification du résultat de la mise à jour a échoué. Veuillez réessayer plus tard. (Erreur #1030)</translation>
    </message>
    <message>
        <source>Downloads stalled and were unable to complete. There may be a problem with your connection. (Error #1031)</source>
        <translation>Les téléchargements se sont bloqués et n&apos;ont pas pu aboutir. Votre connexion rencontre peut-être un problème. (Erreur #1031)</translation>
    </message>
    <message>
        <source>Patching server was unable to resume your download request. (Error #1032)</source>
        <translation>Le serveur de mise à jour n&apos;a pas pu reprendre votre téléchargement. (Erreur #1032)</translation>
    </message>
    <message>
        <source>There was an error receiving data. Please try again. (Error #1033)</source>
        <translation>Une erreur est survenue lors de la réception des données. Veuillez réessayer. (Erreur #1033)</translation>
    </message>
    <message>
        <source>Network operation timed out. Please check your connection. (Error #1034)</source>
        <translation>Délai d&apos;attente réseau dépassé. Veuillez vérifier votre connexion. (Erreur #1034)</translation>
    </message>
    <message>
        <source>The server rejected a download. There may be a problem with your computer&apos;s clock. (Error #1035)</source>
        <translation>Le serveur a refusé un téléchargement. L&apos;horloge de votre ordinateur est peut-être déréglée. (Erreur #1035)</translation>
    </message>
    <message>
        <source>Could not start patching process. (Error #1024)
Last Message: %1</source>
        <translation>Impossible de démarrer le processus de mise à jour. (Erreur #1024)
Dernier message&#xa0;: %1</translation>
    </message>
    <message>
        <source>Could not initiate communication with the patching process. (Error #1025)</source>
        <translation>Impossible d&apos;établir la communication avec le processus de mise à jour. (Erreur #1025)</translation>
    </message>
    <message>
        <source>Error communicating with the patching process. (Error #1026)</source>
        <translation>Erreur de communication avec le processus de mise à jour. (Erreur #1026)</translation>
    </message>
    <message>
        <source>Data files are locked by another application. Please close all running instances of the game before patching. (Error #1038)</source>
        <translation>Les fichiers de données sont verrouillés par une autre application. Veuillez fermer toutes les instances du jeu en cours d&apos;exécution avant la mise à jour. (Erreur #1038)</translation>
    </message>
    <message>
        <source>Patching has failed. (Error #%1)</source>
        <translation>La mise à jour a échoué. (Erreur #%1)</translation>
    </message>
    <message>
        <source>Peer-to-peer patching has failed. If you get this error consistently try disabling peer-to-peer downloads on the Settings screen. (Error #%1)</source>
        <translation>La mise à jour en pair à pair a échoué. Si cette erreur se reproduit, désactivez les téléchargements pair à pair dans l&apos;écran Paramètres. (Erreur #%1)</translation>
    </message>
    <message>
        <source>Region Not Updated</source>
        <translation>Région non mise à jour</translation>
    </message>
    <message>
        <source>The region you are connecting to has not yet been updated, but will be soon.                     If you want to play now in this region a full re-download is necessary.  Proceed?</source>
        <translation>La région à laquelle vous vous connectez n&apos;a pas encore été mise à jour, mais le sera bientôt. Pour y jouer dès maintenant, un nouveau téléchargement complet est nécessaire. Continuer&#xa0;?</translation>
    </message>
    <message>
        <source>You are currently assigned to the &lt;b&gt;%1&lt;/b&gt; region.
You can change your region at any time from the &lt;b&gt;SETTINGS&lt;/b&gt; screen.</source>
        <translation>Vous êtes actuellement rattaché à la région &lt;b&gt;%1&lt;/b&gt;.
Vous pouvez la modifier à tout moment dans les &lt;b&gt;PARAMÈTRES&lt;/b&gt;.</translation>
    </message>
    <message>
        <source>Failed to connect to the authentication server. (Error #2005)</source>
        <translation>Impossible de se connecter au serveur d&apos;authentification. (Erreur #2005)</translation>
    </message>
    <message>
        <source>Authentication Failed. Please check your email address and password, and if enabled, your authentication code. (Error #2001)</source>
        <translation>Échec de l&apos;authentification. Veuillez vérifier votre adresse e-mail, votre mot de passe et, s&apos;il est activé, votre code d&apos;authentification. (Erreur #2001)</translation>
    </message>
    <message>
        <source>An Invalid Response was received from the server. (Error #2004)</source>
        <translation>Le serveur a envoyé une réponse non valide. (Erreur #2004)</translation>
    </message>
    <message>
        <source>There was an error with your authentication ticket. Please log in again. (Error #2011)</source>
        <translation>Votre ticket d&apos;authentification présente une erreur. Veuillez vous reconnecter. (Erreur #2011)</translation>
    </message>
    <message>
        <source>Your password has been changed since you logged in. Please log in again. (Error #2010)</source>
        <translation>Votre mot de passe a été modifié depuis votre connexion. Veuillez vous reconnecter. (Erreur #2010)</translation>
    </message>
    <message>
        <source>Your account has been blocked from making further login requests. Please try again later. (Error #2012)</source>
        <translation>Votre compte ne peut plus effectuer de demande de connexion pour le moment. Veuillez réessayer plus tard. (Erreur #2012)</translation>
    </message>
    <message>
        <source>The server received an invalid login request. Please try again later. (Error #2014)</source>
        <translation>Le serveur a reçu une demande de connexion non valide. Veuillez réessayer plus tard. (Erreur #2014)</translation>
    </message>
    <message>
        <source>The server had an error and was unable to process this login request. Please try again later. (Error #2015)</source>
        <translation>Le serveur a rencontré une erreur et n&apos;a pas pu traiter cette demande de connexion. Veuillez réessayer plus tard. (Erreur #2015)</translation>
    </message>
    <message>
        <source>Your account has been rate-limited for exceeding the number of bad login attempts in a short period. Please try again later. (Error #2013)</source>
        <translation>Votre compte a été temporairement limité après trop de tentatives de connexion échouées en peu de temps. Veuillez réessayer plus tard. (Erreur #2013)</translation>
    </message>
    <message>
        <source>Could not connect to authentication server. Please check your network settings. (Error #2022)</source>
        <translation>Impossible de se connecter au serveur d&apos;authentification. Veuillez vérifier vos paramètres réseau. (Erreur #2022)</translation>
    </message>
    <message>
        <source>Cannot connect to authentication server. Please try again in a few minutes. (Error #2023)</source>
        <translation>Impossible de joindre le serveur d&apos;authentification. Veuillez réessayer dans quelques minutes. (Erreur #2023)</translation>
    </message>
    <message>
        <source>There was an error receiving data. Please try again. (Error #2024)</source>
        <translation>Une erreur est survenue lors de la réception des données. Veuillez réessayer. (Erreur #2024)</translation>
    </message>
    <message>
        <source>Network operation timed out. Please check your connection. (Error #2025)</source>
        <translation>Délai d&apos;attente réseau dépassé. Veuillez vérifier votre connexion. (Erreur #2025)</translation>
    </message>
    <message>
        <source>The login request was not valid. Please try again later. (Error #2016)</source>
        <translation>La demande de connexion n&apos;était pas valide. Veuillez réessayer plus tard. (Erreur #2016)</translation>
    </message>
    <message>
        <source>Your client was not authorized to make a login request. Please try again later. (Error #2017)</source>
        <translation>Votre client n&apos;est pas autorisé à effectuer une demande de connexion. Veuillez réessayer plus tard. (Erreur #2017)</translation>
    </message>
    <message>
        <source>Your client was forbidden from accessing the login server. Please try again later. (Error #2018)</source>
        <translation>L&apos;accès au serveur de connexion a été refusé à votre client. Veuillez réessayer plus tard. (Erreur #2018)</translation>
    </message>
    <message>
        <source>Your account requires the use of an authentication code. Please provide your current authentication code and try again. (Error #2026)</source>
        <translation>Votre compte nécessite un code d&apos;authentification. Veuillez saisir votre code d&apos;authentification actuel et réessayer. (Erreur #2026)</translation>
    </message>
    <message>
        <source>An error occurred in the authentication framework. (Error #2027)</source>
        <translation>Une erreur est survenue dans le système d&apos;authentification. (Erreur #2027)</translation>
    </message>
    <message>
        <source>Unknown error during authentication. (Error #2006)</source>
        <translation>Erreur inconnue lors de l&apos;authentification. (Erreur #2006)</translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <comment>Authentication</comment>
        <translation>Échec de l&apos;authentification</translation>
    </message>
    <message>
        <source>Your account has been suspended or banned.  Please check your registered email for a message regarding this action, or contact customer support at %1. (Error #2003)</source>
        <comment>Authentication</comment>
        <translation>Votre compte a été suspendu ou banni. Consultez votre messagerie&#xa0;: un e-mail vous en explique la raison. Vous pouvez aussi contacter le service client à l&apos;adresse %1. (Erreur #2003)</translation>
    </message>
    <message>
        <source>Your account requires the use of an authentication code. Please provide your current authentication code and try again.</source>
        <translation>Votre compte nécessite un code d&apos;authentification. Veuillez saisir votre code d&apos;authentification actuel et réessayer.</translation>
    </message>
    <message>
        <source>An Invalid Response was received from the server. (Error #2004)</source>
        <comment>Authentication</comment>
        <translation>Le serveur a envoyé une réponse non valide. (Erreur #2004)</translation>
    </message>
    <message>
        <source>Authentication failed.
Please check your email address and password, and if enabled, your authentication code.</source>
        <translation>Échec de l&apos;authentification.
Veuillez vérifier votre adresse e-mail, votre mot de passe et, s&apos;il est activé, votre code d&apos;authentification.</translation>
    </message>
    <message>
        <source>Your login session has expired. Please log-in again to continue. (Error #2020)</source>
        <comment>Authentication</comment>
        <translation>Votre session a expiré. Veuillez vous reconnecter pour continuer. (Erreur #2020)</translation>
    </message>
    <message>
        <source>Begin Recovery</source>
        <comment>Recovery</comment>
        <translation>Lancer la réparation</translation>
    </message>
    <message>
        <source>Would you like to begin file recovery? This process is time consuming.</source>
        <comment>Recovery</comment>
        <translation>Voulez-vous lancer la réparation des fichiers&#xa0;? Cette opération prend du temps.</translation>
    </message>
    <message>
        <source>Unable to connect with the patch server, please try again later. (Error #1021)</source>
        <translation>Impossible de se connecter au serveur de mise à jour. Veuillez réessayer plus tard. (Erreur #1021)</translation>
    </message>
    <message>
        <source>Invalid version string received from the patch server, please try again later. (Error #1021)</source>
        <translation>Le serveur de mise à jour a renvoyé un numéro de version non valide. Veuillez réessayer plus tard. (Erreur #1021)</translation>
    </message>
    <message>
        <source>Update Required</source>
        <translation>Mise à jour requise</translation>
    </message>
    <message>
        <source>VeskPatch needs updating. Update now?</source>
        <translation>Le Vesk Patcher doit être mis à jour. Mettre à jour maintenant&#xa0;?</translation>
    </message>
    <message>
        <source>Self Update Failed</source>
        <translation>Échec de la mise à jour automatique</translation>
    </message>
    <message>
        <source>VeskPatch updater &apos;%1&apos; has failed to launch</source>
        <translation>Le programme de mise à jour du Vesk Patcher «&#xa0;%1&#xa0;» n&apos;a pas pu être lancé</translation>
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
        <translation>nom@example.com</translation>
    </message>
    <message>
        <source>The game folder %1 cannot be written with your account, and %2, the program that patches it with administrator rights, is not installed. Install %2 or make the folder writable for your account, then try again. (Error #1024)</source>
        <translation>Votre compte ne peut pas écrire dans le dossier du jeu %1, et %2, le programme qui le met à jour avec les droits d&apos;administrateur, n&apos;est pas installé. Installez %2 ou donnez à votre compte le droit d&apos;écrire dans ce dossier, puis réessayez. (Erreur #1024)</translation>
    </message>
    <message>
        <source>Could not make a secure connection to the authentication server: its certificate was not accepted. Please check your computer&apos;s date and time, then try again. (Error #2016)</source>
        <comment>Authentication</comment>
        <translation>Impossible d&apos;établir une connexion sécurisée avec le serveur d&apos;authentification&#xa0;: son certificat n&apos;a pas été accepté. Veuillez vérifier la date et l&apos;heure de votre ordinateur, puis réessayer. (Erreur #2016)</translation>
    </message>
    <message>
        <source>Could not make a secure connection to the authentication server. Please check your network and your computer&apos;s date and time, then try again. (Error #2016)</source>
        <comment>Authentication</comment>
        <translation>Impossible d&apos;établir une connexion sécurisée avec le serveur d&apos;authentification. Veuillez vérifier votre réseau ainsi que la date et l&apos;heure de votre ordinateur, puis réessayer. (Erreur #2016)</translation>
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
        <translation>Amérique du Nord</translation>
    </message>
    <message>
        <source>Europe</source>
        <comment>Region Select ComboItem</comment>
        <translation>Europe</translation>
    </message>
    <message>
        <source>Russia</source>
        <comment>Region Select ComboItem</comment>
        <translation>Russie</translation>
    </message>
    <message>
        <source>Korea</source>
        <comment>Region Select ComboItem</comment>
        <translation>Corée</translation>
    </message>
    <message>
        <source>China</source>
        <comment>Region Select ComboItem</comment>
        <translation>Chine</translation>
    </message>
    <message>
        <source>Taiwan</source>
        <comment>Region Select ComboItem</comment>
        <translation>Taïwan</translation>
    </message>
</context>
<context>
    <name>settingsuiClass</name>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>SETTINGS</source>
        <translation>PARAMÈTRES</translation>
    </message>
    <message>
        <source>Region:</source>
        <translation>Région&#xa0;:</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Langue&#xa0;:</translation>
    </message>
    <message>
        <source>Audio Language:</source>
        <translation>Langue audio&#xa0;:</translation>
    </message>
    <message>
        <source>Window Mode:</source>
        <translation>Mode d&apos;affichage&#xa0;:</translation>
    </message>
    <message>
        <source>Peer-to-peer:</source>
        <translation>Pair à pair&#xa0;:</translation>
    </message>
    <message>
        <source>Use peer-to-peer downloads</source>
        <translation>Téléchargements pair à pair</translation>
    </message>
    <message>
        <source>Use direct downloads only</source>
        <translation>Téléchargement direct</translation>
    </message>
    <message>
        <source>Streaming Mode:</source>
        <translation>Mode streaming&#xa0;:</translation>
    </message>
    <message>
        <source>Download Speed:</source>
        <translation>Vitesse de téléchargement&#xa0;:</translation>
    </message>
    <message>
        <source>Expansion Pack:</source>
        <translation>Extension&#xa0;:</translation>
    </message>
    <message>
        <source>Vesk Settings:</source>
        <translation>Paramètres Vesk&#xa0;:</translation>
    </message>
    <message>
        <source>RESET ALL</source>
        <translation>TOUT RÉINITIALISER</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>RETOUR</translation>
    </message>
    <message>
        <source>SAVE</source>
        <translation>ENREGISTRER</translation>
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
        <translation>CONNEXION</translation>
    </message>
    <message>
        <source>SETTINGS</source>
        <translation>PARAMÈTRES</translation>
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
        <translation>Vous avez un compte&#xa0;?</translation>
    </message>
    <message>
        <source>Switch to Guest?</source>
        <translation>Passer en mode invité&#xa0;?</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://www.vesk.example/en/authenticator&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;What&apos;s This?&lt;/span&gt;&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://www.vesk.example/en/authenticator&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;Qu&apos;est-ce que c&apos;est&#xa0;?&lt;/span&gt;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Authenticator Code:</source>
        <translation>Code d&apos;authentification&#xa0;:</translation>
    </message>
    <message>
        <source>Email Address:</source>
        <translation>Adresse e-mail&#xa0;:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Mot de passe&#xa0;:</translation>
    </message>
    <message>
        <source>No Credentials Required</source>
        <translation>Aucun identifiant requis</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://account.vesk.example/account/forgot-password!input.action&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;Help?&lt;/span&gt;&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://account.vesk.example/account/forgot-password!input.action&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;Aide&#xa0;?&lt;/span&gt;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;You’re just a few steps away from building your perfect character and entering a massive world of dynamic battle!&lt;/p&gt;&lt;ol&gt;&lt;li&gt;Click &lt;b&gt;Play as Guest&lt;/b&gt; (new users)&lt;br&gt;or &lt;b&gt;Have an Account&lt;/b&gt; (current players)&lt;/li&gt;&lt;li&gt;Click the &lt;b&gt;Update&lt;/b&gt; button to begin downloading.&lt;/li&gt;&lt;li&gt;Click the &lt;b&gt;Play&lt;/b&gt; button when it appears.&lt;br&gt;The game continues to download while you play.&lt;/li&gt;&lt;/ol&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Plus que quelques étapes avant de créer votre personnage idéal et de plonger dans un monde immense de combats dynamiques&#xa0;!&lt;/p&gt;&lt;ol&gt;&lt;li&gt;Cliquez sur &lt;b&gt;Jouer en invité&lt;/b&gt; (nouveaux joueurs)&lt;br&gt;ou sur &lt;b&gt;Vous avez un compte&#xa0;?&lt;/b&gt; (joueurs existants)&lt;/li&gt;&lt;li&gt;Cliquez sur &lt;b&gt;Mettre à jour&lt;/b&gt; pour lancer le téléchargement.&lt;/li&gt;&lt;li&gt;Cliquez sur &lt;b&gt;Jouer&lt;/b&gt; dès que le bouton apparaît.&lt;br&gt;Le jeu continue de se télécharger pendant que vous jouez.&lt;/li&gt;&lt;/ol&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;I have read and agree to Morva&apos;s &lt;a href=&quot;https://www.morvastudios.example/en/legal/terms-of-use.php&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;Terms of Use&lt;/span&gt;&lt;/a&gt; and &lt;a href=&quot;https://www.morvastudios.example/en/legal/privacy-policy.php&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;Privacy Policy&lt;/span&gt;&lt;/a&gt;, and consent to Morva&apos;s ability to monitor its communication features.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;J&apos;ai lu et j&apos;accepte les &lt;a href=&quot;https://www.morvastudios.example/en/legal/terms-of-use.php&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;Conditions d&apos;utilisation&lt;/span&gt;&lt;/a&gt; et la &lt;a href=&quot;https://www.morvastudios.example/en/legal/privacy-policy.php&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;Politique de confidentialité&lt;/span&gt;&lt;/a&gt; de Morva, et j&apos;accepte que Morva puisse surveiller ses fonctions de communication.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>RECOVER</source>
        <translation>RÉPARER</translation>
    </message>
    <message>
        <source>This is some long text</source>
        <translation>Ceci est un texte assez long</translation>
    </message>
    <message>
        <source>&lt;p&gt;VESKconnect - Connect with friends in your favorite social networks through Vesk!&lt;/p&gt;
</source>
        <translation>&lt;p&gt;VESKconnect - Retrouvez vos amis sur vos réseaux sociaux préférés grâce à Vesk&#xa0;!&lt;/p&gt;
</translation>
    </message>
    <message>
        <source>Enable P2P</source>
        <translation>Activer le P2P</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://www.vesk.example&quot;&gt;&lt;span style=&quot;color:#ffffff; font-size:10pt;&quot;&gt;Help?&lt;/span&gt;&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://www.vesk.example&quot;&gt;&lt;span style=&quot;color:#ffffff; font-size:10pt;&quot;&gt;Aide&#xa0;?&lt;/span&gt;&lt;/a&gt;</translation>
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
        <translation>ASSISTANCE</translation>
    </message>
    <message>
        <source>ACCOUNT</source>
        <translation>COMPTE</translation>
    </message>
</context>
</TS>
