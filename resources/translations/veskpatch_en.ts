<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AkamaiDialog</name>
    <message>
        <source>VESK P2P - Akamai NetSession Interface</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;Flareserif821 BT&apos;; font-size:9pt;&quot;&gt;The VESK patcher uses the Akamai NetSession Interface, which may utilize a limited amount of your upload bandwidth and PC resources to connect you to a peered network and improve speed and reliability of Internet content. The NetSession Interface is a secure client-side networking technology that works together with other NetSession Interfaces and with Akamai&apos;s edge servers. It acts as a networking service and uses only a limited amount of your computer&apos;s resources. More information about the Akamai NetSession Interface is available here: &lt;a href=&quot;https://www.akamai.com/client&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;https://www.akamai.com/client&lt;/span&gt;&lt;/a&gt;.&lt;/span&gt;&lt;/p&gt;
&lt;p style=&quot;-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px; font-family:&apos;Flareserif821 BT&apos;; font-size:9pt;&quot;&gt;&lt;br /&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;Flareserif821 BT&apos;; font-size:9pt;&quot;&gt;By clicking &amp;quot;Accept&amp;quot; you accept the &lt;a href=&quot;https://www.akamai.com/client&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;Akamai License Agreement&lt;/span&gt;&lt;/a&gt;.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accept</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decline</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DownloadProgress</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LAUNCH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BACK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TURTLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bigButtonBackground</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UPDATE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Vesk Patcher Running</source>
        <comment>Error</comment>
        <translation>Vesk Patcher Running</translation>
    </message>
    <message>
        <source>Another user is currently running an instance of the Vesk Patcher from this installation directory. Only one instance of the patcher can be running at a time.</source>
        <comment>VeskPatcher</comment>
        <translation>Another user is currently running an instance of the Vesk Patcher from this installation directory. Only one instance of the patcher can be running at a time.</translation>
    </message>
    <message>
        <source>Vesk Patcher Still Running</source>
        <comment>Error</comment>
        <translation>Vesk Patcher Still Running</translation>
    </message>
    <message>
        <source>An instance of the Vesk Patcher still appears to be running. You may experience difficulties patching.</source>
        <comment>VeskPatcher</comment>
        <translation>An instance of the Vesk Patcher still appears to be running. You may experience difficulties patching.</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <comment>Download Progress</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1KB</source>
        <comment>FileSize</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1MB</source>
        <comment>FileSize</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1GB</source>
        <comment>FileSize</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1KB/s</source>
        <comment>TransferRate</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1MB/s</source>
        <comment>TransferRate</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1GB/s</source>
        <comment>TransferRate</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calculating time remaining</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Less than 15 seconds remaining</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Less than a minute remaining</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 minutes remaining</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About an hour remaining</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 hours remaining</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking Local Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verifying</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decompressing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Applying</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Converting to Streaming Client</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Completing Installation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installing Akamai NetSession Interface</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Success</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Patch Needed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Low Disk Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full Recovery</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failure</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RegionSelectDialog</name>
    <message>
        <source>Select Region</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select the region you wish to play in. Note this can be changed in the settings dialog.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsUI</name>
    <message>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>German</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>French</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fullscreen</source>
        <comment>Window Select ComboItem</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Windowed</source>
        <comment>Window Select ComboItem</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change Language?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Settings?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you would like to reset all of your settings?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply Changes?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You&apos;ve made changes to the settings without saving. Would you like to apply these settings?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to change languages?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SocialMedia</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VESKCONNECT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;font color=&quot;white&quot;&gt;STATUS:  NOT SIGNED IN&lt;/font&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep me signed in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SIGN IN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bigButtonBackground</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BACK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>about:blank</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SoftwareChecker</name>
    <message>
        <source>Click here to download</source>
        <translation>Click here to download</translation>
    </message>
    <message>
        <source>Do you wish to continue?</source>
        <translation>Do you wish to continue?</translation>
    </message>
    <message>
        <source>Missing Software!</source>
        <comment>Software Checker</comment>
        <translation>Missing Software!</translation>
    </message>
    <message>
        <source>Download Failed</source>
        <comment>Download</comment>
        <translation>Download Failed</translation>
    </message>
    <message>
        <source>Setup Failed</source>
        <comment>Download</comment>
        <translation>Setup Failed</translation>
    </message>
    <message>
        <source>Graphics runtime missing!</source>
        <comment>Software Checker</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The graphics libraries the game needs could not be loaded. The graphics runtime setup will now be downloaded and run.</source>
        <comment>Software Checker</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The graphics runtime setup failed to install
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system&apos;s C++ runtime (libstdc++) was not found &lt;br&gt; </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to download the graphics runtime setup. (Error #4001)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The graphics runtime setup failed to start. (Error #4002)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StreamingProgress</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PAUSE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BACK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bigButtonBackground</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PLAY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UPDATE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PLAYABLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STARTUP</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VeskTooltip</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZEL::DownloadProgressUI</name>
    <message>
        <source>UPDATE</source>
        <comment>Play Button</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PLAY</source>
        <comment>Play Button</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZEL::GameAuthMorva</name>
    <message>
        <source>Authentication</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to login as a guest account. Please wait a few minutes and try again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZEL::SocialMedia</name>
    <message>
        <source>&lt;font color=&quot;white&quot;&gt;SIGNED IN AS&lt;/font&gt; &lt;font color=&quot;#21e500&quot;&gt;%1&lt;/font&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SIGN OUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STATUS: &lt;font color=&quot;white&quot;&gt;NOT SIGNED IN&lt;/font&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SIGN IN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your login request could not be completed at this time. Please try again later. (Error #2030)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error logging in to Facebook. (Error #2031:%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error logging in to Facebook. (Error #2032)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error logging in to Twitter. (Error #2033)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error logging in to Tumblr. (Error #2040)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error logging in to Twitter. (Error #2034)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error logging in to Twitter. (Error #2035)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error logging in to Tumblr. (Error #2041)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error logging in to Tumblr. (Error #2042)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error logging in to Tumblr. (Error #2043)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error logging in to YouTube. (Error #2036:%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error logging in to YouTube. (Error #2038)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error logging in to YouTube. (Error #2039)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have been signed out from all social networks because your stored credentials were not valid. Please log in from the &lt;b&gt;VESKconnect&lt;/b&gt; screen again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some of your saved social network logins have expired. Please log in from the &lt;b&gt;VESKconnect&lt;/b&gt; screen again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signing in with %1 is not set up for this launcher.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZEL::StreamingProgressUI</name>
    <message>
        <source>PAUSE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UPDATE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PLAY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extracting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Throttled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The game is now downloading. Once the bar gets to the &lt;b&gt;&lt;font color=&apos;#B1E988&apos;&gt;PLAYABLE&lt;/font&gt;&lt;/b&gt; phase you will be able to launch the game without having to wait for all the data to be downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You can now launch the game and data will be downloaded while you play. While playing, look for the download indicator at the top of the screen:&lt;br/&gt;&lt;br/&gt;&lt;img src=&apos;:/veskpatchui/Resources/cycle_yellow.png&apos;/&gt; A yellow icon means the game is downloading things around you, so you should expect nearby monsters and players to load more slowly.&lt;br/&gt;&lt;img src=&apos;:/veskpatchui/Resources/cycle_green.png&apos;/&gt; A green icon means everything around you is loaded and you should experience smoother gameplay.&lt;br/&gt;&lt;br/&gt;%1If at any time during gameplay you&apos;re not happy with your experience you can exit the game and wait here for the download to finish. Once the download is complete your game experience will be normal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>For best results, an Internet connection of at least 5 Mbps is necessary. </source>
        <translation>For best results, an Internet connection of at least 5&#xa0;Mbps is necessary. </translation>
    </message>
    <message>
        <source>RESUME</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZEL::VeskPatchUI</name>
    <message>
        <source>Failed to find area</source>
        <translation>Failed to find area</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Error!</translation>
    </message>
    <message>
        <source>(optional)</source>
        <comment>Second Factor Placeholder Text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to start Vantel launcher</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PLAY AS GUEST</source>
        <comment>Play Button</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PLAY</source>
        <comment>Play Button</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VESK P2P</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The VESK patcher supports using peer-to-peer connections to improve download speeds. Would you like to enable P2P?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes, use P2P</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No, don&apos;t use P2P</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Low Disk Space</source>
        <comment>Error</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Patching requires %1GB of disk space. You only have %2GB. (Error #1017)</source>
        <comment>Error</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update List Failed</source>
        <comment>Patch Result</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not connect to update server. Please check your network settings. (Error #1013).</source>
        <comment>Patch Result</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot connect to update server. Please try again in a few minutes. (Error #1014).</source>
        <comment>Patch Result</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot download the update list at this time. Please try again in a few minutes. (Error #1015).</source>
        <comment>Patch Result</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version Download Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot update to the current version at this time. Please try again in a few minutes. (Error #1016)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to patch data!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please close the client before patching!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If you cancel the patch the game will not be able to download any additional data and will have to exit. Are you sure you want to cancel?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Patching in progress. Would you like to cancel?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel patch</source>
        <comment>Patch</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authentication expired</source>
        <comment>Authentication</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your login session has expired. Please log-in again to continue. (Error #2019)</source>
        <comment>Authentication</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Launch Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VESK has failed to launch. (Error #1019)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VESK has failed to launch. (Error #1020)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VESK has failed to launch. (Error #1036:%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VESK has failed to launch. (Error #1037:%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Patch Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You don&apos;t have the necessary permissions to patch. Please restart the patcher with administrator privileges. (Error #%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Patch Complete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Patch Successful.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Patch Needed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Already up to date.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Patching has failed. (Error #1001)
Last Message: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot download the update list at this time. Please try again in a few minutes. (Error #1002)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloading failed. (Error #1003)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloaded files are corrupted. (Error #1004)
Last Message: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to apply patch. (Error #1005)
Last Message: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to download remote manifest. (Error #1006)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New version doesn&apos;t match expected result. (Error #1007)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to move existing files. (Error #1008)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not connect to update server. Please check your network settings. (Error #1009)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot connect to update server. Please try again in a few minutes. (Error #1010)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot download the update files at this time. Please try again in a few minutes. (Error #1011)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recovery Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot recover at this time. Please try again in a few minutes. (Error #1012)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t create local folders for patching. Please re-run with Administrator privileges. (Error #1027)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to determine list of files to download. Please try again in a few minutes. (Error #1028)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to determine the current version. Please try again in a few minutes. (Error #1029)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verification of patch results failed. Please try again later. (Error #1030)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloads stalled and were unable to complete. There may be a problem with your connection. (Error #1031)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Patching server was unable to resume your download request. (Error #1032)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error receiving data. Please try again. (Error #1033)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network operation timed out. Please check your connection. (Error #1034)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server rejected a download. There may be a problem with your computer&apos;s clock. (Error #1035)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not start patching process. (Error #1024)
Last Message: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not initiate communication with the patching process. (Error #1025)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error communicating with the patching process. (Error #1026)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data files are locked by another application. Please close all running instances of the game before patching. (Error #1038)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Patching has failed. (Error #%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Peer-to-peer patching has failed. If you get this error consistently try disabling peer-to-peer downloads on the Settings screen. (Error #%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Region Not Updated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The region you are connecting to has not yet been updated, but will be soon.                     If you want to play now in this region a full re-download is necessary.  Proceed?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You are currently assigned to the &lt;b&gt;%1&lt;/b&gt; region.
You can change your region at any time from the &lt;b&gt;SETTINGS&lt;/b&gt; screen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to connect to the authentication server. (Error #2005)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authentication Failed. Please check your email address and password, and if enabled, your authentication code. (Error #2001)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An Invalid Response was received from the server. (Error #2004)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error with your authentication ticket. Please log in again. (Error #2011)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your password has been changed since you logged in. Please log in again. (Error #2010)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your account has been blocked from making further login requests. Please try again later. (Error #2012)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server received an invalid login request. Please try again later. (Error #2014)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server had an error and was unable to process this login request. Please try again later. (Error #2015)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your account has been rate-limited for exceeding the number of bad login attempts in a short period. Please try again later. (Error #2013)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not connect to authentication server. Please check your network settings. (Error #2022)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot connect to authentication server. Please try again in a few minutes. (Error #2023)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error receiving data. Please try again. (Error #2024)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network operation timed out. Please check your connection. (Error #2025)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The login request was not valid. Please try again later. (Error #2016)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your client was not authorized to make a login request. Please try again later. (Error #2017)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your client was forbidden from accessing the login server. Please try again later. (Error #2018)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your account requires the use of an authentication code. Please provide your current authentication code and try again. (Error #2026)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An error occurred in the authentication framework. (Error #2027)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown error during authentication. (Error #2006)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <comment>Authentication</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your account has been suspended or banned.  Please check your registered email for a message regarding this action, or contact customer support at %1. (Error #2003)</source>
        <comment>Authentication</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your account requires the use of an authentication code. Please provide your current authentication code and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An Invalid Response was received from the server. (Error #2004)</source>
        <comment>Authentication</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authentication failed.
Please check your email address and password, and if enabled, your authentication code.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your login session has expired. Please log-in again to continue. (Error #2020)</source>
        <comment>Authentication</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Begin Recovery</source>
        <comment>Recovery</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Would you like to begin file recovery? This process is time consuming.</source>
        <comment>Recovery</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to connect with the patch server, please try again later. (Error #1021)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid version string received from the patch server, please try again later. (Error #1021)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VeskPatch needs updating. Update now?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Self Update Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VeskPatch updater &apos;%1&apos; has failed to launch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>https://www.vesk.example/support/</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>https://www.vesk.example/account/</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>name@example.com</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The game folder %1 cannot be written with your account, and %2, the program that patches it with administrator rights, is not installed. Install %2 or make the folder writable for your account, then try again. (Error #1024)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not make a secure connection to the authentication server: its certificate was not accepted. Please check your computer&apos;s date and time, then try again. (Error #2016)</source>
        <comment>Authentication</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not make a secure connection to the authentication server. Please check your network and your computer&apos;s date and time, then try again. (Error #2016)</source>
        <comment>Authentication</comment>
        <translation type="unfinished"></translation>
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
        <translation>North America</translation>
    </message>
    <message>
        <source>Europe</source>
        <comment>Region Select ComboItem</comment>
        <translation>Europe</translation>
    </message>
    <message>
        <source>Russia</source>
        <comment>Region Select ComboItem</comment>
        <translation>Russia</translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SETTINGS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Region:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio Language:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Window Mode:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Peer-to-peer:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use peer-to-peer downloads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use direct downloads only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Streaming Mode:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Speed:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expansion Pack:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vesk Settings:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RESET ALL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BACK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SAVE</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>veskpatchuiClass</name>
    <message>
        <source>VESK - Patcher</source>
        <translation type="unfinished">VESK - Patcher</translation>
    </message>
    <message>
        <source>LOGIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SETTINGS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bigButtonBackground</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>about:blank</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Have an account?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Switch to Guest?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://www.vesk.example/en/authenticator&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;What&apos;s This?&lt;/span&gt;&lt;/a&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authenticator Code:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Credentials Required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://account.vesk.example/account/forgot-password!input.action&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;Help?&lt;/span&gt;&lt;/a&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;You’re just a few steps away from building your perfect character and entering a massive world of dynamic battle!&lt;/p&gt;&lt;ol&gt;&lt;li&gt;Click &lt;b&gt;Play as Guest&lt;/b&gt; (new users)&lt;br&gt;or &lt;b&gt;Have an Account&lt;/b&gt; (current players)&lt;/li&gt;&lt;li&gt;Click the &lt;b&gt;Update&lt;/b&gt; button to begin downloading.&lt;/li&gt;&lt;li&gt;Click the &lt;b&gt;Play&lt;/b&gt; button when it appears.&lt;br&gt;The game continues to download while you play.&lt;/li&gt;&lt;/ol&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;I have read and agree to Morva&apos;s &lt;a href=&quot;https://www.morvastudios.example/en/legal/terms-of-use.php&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;Terms of Use&lt;/span&gt;&lt;/a&gt; and &lt;a href=&quot;https://www.morvastudios.example/en/legal/privacy-policy.php&quot;&gt;&lt;span style=&quot;color:#d8c997;&quot;&gt;Privacy Policy&lt;/span&gt;&lt;/a&gt;, and consent to Morva&apos;s ability to monitor its communication features.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RECOVER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This is some long text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;p&gt;VESKconnect - Connect with friends in your favorite social networks through Vesk!&lt;/p&gt;
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable P2P</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://www.vesk.example&quot;&gt;&lt;span style=&quot;color:#ffffff; font-size:10pt;&quot;&gt;Help?&lt;/span&gt;&lt;/a&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>v 1.0.0.1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VESKCONNECT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SUPPORT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACCOUNT</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
