package launcher;

import java.io.File;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.Arrays;

// Runs a main class from a class path the JVM's system class loader cannot see, as an
// Android app's classes are: args are the class path, the main class and its arguments.
public final class IsolatedLauncher {
    public static void main(String[] args) throws Exception {
        String[] parts = args[0].split(File.pathSeparator);
        URL[] urls = new URL[parts.length];
        for (int i = 0; i < parts.length; ++i) urls[i] = new File(parts[i]).toURI().toURL();
        URLClassLoader loader = new URLClassLoader(urls, ClassLoader.getPlatformClassLoader());
        try {
            ClassLoader.getSystemClassLoader().loadClass(args[1]);
            throw new IllegalStateException("the system class loader must not see " + args[1]);
        } catch (ClassNotFoundException expected) {
            // as intended
        }
        Thread.currentThread().setContextClassLoader(loader);
        Method main = loader.loadClass(args[1]).getMethod("main", String[].class);
        main.invoke(null, (Object) Arrays.copyOfRange(args, 2, args.length));
    }
}
