#!/bin/sh
# A harmless stand-in for a client update: it records that it ran, in its working folder.
echo "update ran" > update-ran.txt
